// The "Command Tester" terminal and the routing of all arriving serial data.
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/ControlEvents.h"
#include "ui/LogEditing.h"
#include "platform/SerialPort.h"
#include "platform/TextArea.h"
#include "tester/ImagePage.h"
#include "tester/TerminalEcho.h"
#include "tester/TerminalText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr qint64 kTesterPage = 3;
const QColor kReceivedColour(Qt::black);

QTextCharFormat colourFormat(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}
}

void Window1::BindTesterFieldEvents()
{
    ControlEvents::onKeyDown(TesterField, [this](QKeyEvent* e) {
        // Told apart by character code: Return is 13, Enter (the keypad's) 3.
        if (e->key() == Qt::Key_Return)
            return TesterField_KeyDown(QString(QChar(TerminalText::kReturnKey)));
        if (e->key() == Qt::Key_Enter)
            return TesterField_KeyDown(QString(QChar(TerminalText::kEnterKey)));
        return TesterField_KeyDown(e->text());
    });
}

void Window1::BindTesterTermFieldEvents()
{
    LogEditing::Bind(
        TesterTermField, [this](const QString& key) { return TesterTermField_KeyDown(key); },
        [this](int x, int y, bool contextualClick) { return TesterTermField_MouseDown(x, y, contextualClick); });
}

// Returns false for a key that does not send, leaving it to the field, and true for Return or
// Enter, even when the command was refused.
bool Window1::TesterField_KeyDown(const QString& key)
{
    if (!TerminalText::IsSendKey(key))
        return false;
    // A capture takes every arriving byte: a command now would spoil it.
    // The typed text stays for later.
    if (RefuseWhileBusy())
        return true;
    const QString typed = TesterField->text();
    const QString echo = QStringLiteral("\n") + typed + key;
    // With AB typed, Return sends just AB, while Enter sends AB followed by character 3. Return on
    // an empty field yields an empty command, though the echo still holds a line break and the
    // key's character.
    const QByteArray command = TerminalText::TypedCommand(typed, key);
    TerminalEcho::Insert(TesterTermField, echo);
    Serial1->writeBytes(command);
    // Counts back from where Insert left the insertion point, so nothing may move that point in
    // between. For AB and Return the count is 4: the line break, A, B and the key's character.
    TerminalEcho::Colour(TesterTermField, int(echo.size()));
    TextArea::ScrollToEnd(TesterTermField);
    TesterField->clear();
    return true;
}

void Window1::Serial1_DataAvailable()
{
    // Tested before the page and startup checks, so a running capture gets its bytes whichever
    // page is shown. ProcessBMP may end the capture, but this chunk is used up either way.
    if (ImagePage::m_bitmapReadState > 0) {
        ImagePage::m_ImageData = Serial1->readAllBytes();
        ImagePage::ProcessBMP();
        return;
    }
    // Elsewhere the data stays in the port for the exchange that polls for it.
    if (Globals::m_TabPanel != kTesterPage || mStartup)
        return;

    TesterTermField->setTextColor(kReceivedColour);
    const QByteArray arrived = Serial1->readAllBytes();
    if (arrived.isEmpty())
        return;
    const QString text = TerminalText::Display(arrived);

    // Bounded: the oldest text goes, the newest stays.
    QTextCursor end(TesterTermField->document());
    // At exactly 32000 characters nothing is cut; at 32001 the first 16000 go and 16001 stay. The
    // new text is not counted yet, so the terminal can exceed the threshold until more data
    // arrives.
    if (TextArea::TextLength(TesterTermField) > TerminalText::kCutThreshold) {
        QTextCursor oldest(TesterTermField->document());
        oldest.setPosition(TerminalText::kCutAmount, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
    // This cursor is separate from the terminal's own, so arriving text goes to the end of the
    // document and does not replace what the user has selected.
    end.movePosition(QTextCursor::End);
    // The format is passed explicitly because the text would otherwise take on that of the
    // characters before it, which after a command is the echo colour.
    end.insertText(text, colourFormat(kReceivedColour));
}

bool Window1::TesterTermField_MouseDown(int x, int y, bool contextualClick)
{
    if (!contextualClick)
        return false;
    LogEditing::ContextMenu(TesterTermField, QPoint(x, y));
    return true;
}

// Returns false even after a shortcut was carried out, so the key still reaches the terminal's own
// handling.
bool Window1::TesterTermField_KeyDown(const QString& key)
{
    if (ControlEvents::MenuShortcutKeyHeld())
        LogEditing::ShortcutKey(TesterTermField, key);
    return false;
}

void Window1::ClearButton_Action() { TesterTermField->clear(); }
