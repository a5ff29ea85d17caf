// The 15 macro buttons of the "Command Tester" page and the opening of their editor.
#include "ui/main/Window1.h"

#include "platform/TextArea.h"
#include "platform/SerialPort.h"
#include "platform/WindowPlacement.h"
#include "tester/CommandMacroWin.h"
#include "tester/MacroSettings.h"
#include "tester/TerminalEcho.h"

#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr int kEditorBelowMainTop = 40;
}

void Window1::FillMissingMacros()
{
    while (mCommandMacroButtonText.size() < MacroSettings::kMacroCount)
        mCommandMacroButtonText.append(MacroSettings::DefaultButtonText(int(mCommandMacroButtonText.size())));
    while (mCommandMacroCommandText.size() < MacroSettings::kMacroCount)
        mCommandMacroCommandText.append(QString());
}

void Window1::CommandMacroButton_Action(QPushButton* pressed)
{
    ProcessCommandMacro(pressed->property("index").toLongLong());
}

void Window1::ProcessCommandMacro(qint64 index)
{
    // A capture takes every arriving byte: a command now would spoil it.
    if (RefuseWhileBusy())
        return;
    const QString command = mCommandMacroCommandText.value(index);
    TerminalEcho::Insert(TesterTermField, QStringLiteral("\n") + command);
    TerminalEcho::Colour(TesterTermField, int(command.size()));
    TextArea::ScrollToEnd(TesterTermField);
    // As stored, in one write: several commands in one macro go out together.
    Serial1->write(command);
}

void Window1::EditMacrosButton_Action()
{
    CommandMacroWin* editor = CommandMacroWin::instance();
    // Centred by content areas; a half pixel is dropped toward zero.
    const QRect main = geometry();
    const int left = int(main.left() + main.width() / 2.0 - editor->width() / 2.0);
    editor->setGeometry(left, main.top() + kEditorBelowMainTop, editor->width(), editor->height());
    WindowPlacement::KeepOnScreen(editor, this);
    editor->exec();
}
