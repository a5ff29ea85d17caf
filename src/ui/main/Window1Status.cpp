#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/ControlEvents.h"
#include "platform/LogEditing.h"
#include "platform/TextArea.h"
#include "ui/dialogs/MyMsgBoxWin.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// The view starts this many lines above the end of the text.
constexpr int kLinesAboveEnd = 5;

void appendLine(QTextEdit* area, const QString& line)
{
    TextArea::AppendText(area, line + u'\n');
    TextArea::SetScrollPosition(area, TextArea::LineNumAtCharPos(area, TextArea::TextLength(area)) - kLinesAboveEnd);
    area->repaint();
}
}

void Window1::UpdateTimeStamp()
{
    const QString sqlDateTime = Clock::LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Globals::mTIMESTAMP = sqlDateTime.right(8) + u' ';
}

void Window1::SetStatus()
{
    UpdateTimeStamp();
    if (!Globals::m_loadingfirmware || Globals::m_UpdateStatusField)
        appendLine(StatusField, Globals::mTIMESTAMP + Globals::m_StatusMsg);
    if (Globals::m_loadingfirmware)
        appendLine(LoadWindow::instance()->ActivityLog, Globals::m_StatusMsg);
}

void Window1::BindStatusFieldEvents()
{
    // The log's own menu replaces the text area's standard one.
    StatusField->setContextMenuPolicy(Qt::NoContextMenu);
    connect(StatusField, &QTextEdit::textChanged, this, &Window1::StatusField_TextChange);
    ControlEvents::onMouseDown(StatusField, [this](QMouseEvent* e) {
        const QPoint at = e->position().toPoint();
        return StatusField_MouseDown(at.x(), at.y(), ControlEvents::isContextualClick(e));
    });
    ControlEvents::onKeyDown(StatusField, [this](QKeyEvent* e) {
        if (!ControlEvents::shortcutModifierHeld(e))
            return StatusField_KeyDown(e->text());
        // With Control held the event's text is a control code; the handler wants the letter.
        const int key = e->key();
        const QString letter = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(u'a' + (key - Qt::Key_A))) : e->text();
        return StatusField_KeyDown(letter);
    });
}

void Window1::StatusField_TextChange()
{
    QTextCursor cursor = StatusField->textCursor();
    cursor.movePosition(QTextCursor::End);
    StatusField->setTextCursor(cursor);
}

bool Window1::StatusField_MouseDown(int x, int y, bool contextualClick)
{
    if (!contextualClick)
        return false;
    // The text change puts the insertion point at the end.
    LogEditing::ContextMenu(StatusField, QPoint(x, y));
    return true;
}

bool Window1::StatusField_KeyDown(const QString& key)
{
    if (!ControlEvents::MenuShortcutKeyHeld())
        return false;
    QTextCursor cursor = StatusField->textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() <= 0)
        return false;
    const QString k = key.toLower();
    if (k == u"a") {
        StatusField->selectAll();
    } else if (k == u"c") {
        QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    } else if (k == u"x") {
        QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        cursor.removeSelectedText();
    }
    return false;
}

void Window1::MyMsgBox(const QString& message)
{
    MyMsgBoxWin* window = MyMsgBoxWin::instance();
    window->MyMsgBoxText->setText(message);
    // Shown without waiting; an open window is reused and brought to the front.
    window->show();
    window->raise();
    window->activateWindow();
}
