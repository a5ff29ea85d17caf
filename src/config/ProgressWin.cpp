/*
 * Builds a fixed-size window with a read-only log, a progress bar and a Close button, all in the
 * constructor, so callers can use the controls as soon as the object exists. Event_Open shows it;
 * after that, SetActivityLog adds lines and callers move ProgressBar1 themselves. Each change of
 * the log's text sends its caret to the end, while shortcut keys and context clicks in the log
 * pass to LogEditing.
 */
#include "config/ProgressWin.h"

#include "platform/ControlEvents.h"
#include "platform/TextColour.h"
#include "ui/LogEditing.h"
#include "platform/TextArea.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {
constexpr int kButtonHeight = 25;
}

ProgressWin::ProgressWin()
{
    Layout();
    CreateControls();
}

void ProgressWin::Layout()
{
    setWindowTitle(QString());
    // A document window without close, minimise or maximise boxes: only the
    // caller, or "Close" after a verbose run, ends it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(500, 231);
}

void ProgressWin::CreateControls()
{
    // Created before the log so that it lies beneath it: siblings stack in creation order, and
    // this frame (12 to 488 across) surrounds the log (20 to 480) without being its parent.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 19, 476, 156);

    ActivityLog = new QTextEdit(this);
    ActivityLog->setObjectName(QStringLiteral("ActivityLog"));
    ActivityLog->setGeometry(20, 28, 460, 139);
    ActivityLog->setReadOnly(true);
    // Must follow setReadOnly, which puts its own interaction flags in place and would drop
    // selection by keyboard.
    ActivityLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ActivityLog->setLineWrapMode(QTextEdit::NoWrap);
    ActivityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ActivityLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ActivityLog->setTabChangesFocus(false);
    TextColour::Set(ActivityLog, QPalette::Text, Qt::black);
    TextColour::Set(ActivityLog, QPalette::Base, Qt::white);
    connect(ActivityLog, &QTextEdit::textChanged, this, &ProgressWin::ActivityLog_TextChange);
    // The handler itself lets keys without the shortcut key pass.
    LogEditing::Bind(
        ActivityLog, [this](const QString& key) { return ActivityLog_KeyDown(key); },
        [this](int x, int y, bool contextualClick) { return ActivityLog_MouseDown(x, y, contextualClick); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(12, 194, 360, 20);
    // A starting range only: the restore sets the maximum to 4096 for the write, then to 0, which
    // Qt shows as a busy bar.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    CloseIt = new QPushButton(QStringLiteral("Close"), this);
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    CloseIt->setGeometry(408, 191, 80, 20);
    CloseIt->setEnabled(false);
    CloseIt->setAutoDefault(false);
    CloseIt->setDefault(false);
    connect(CloseIt, &QPushButton::clicked, this, &ProgressWin::CloseIt_Action);

    setTabOrder(ActivityLog, ProgressBar1);
    setTabOrder(ProgressBar1, GroupBox1);
    setTabOrder(GroupBox1, CloseIt);
}

// Raises the button from its laid-out height before showing: Close grows from 20 to 25 and ends at
// 191 + 25 = 216, inside the window's 231.
void ProgressWin::Event_Open()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QRect r = button->geometry();
        r.setHeight(kButtonHeight);
        button->setGeometry(r);
    }
    show();
}

void ProgressWin::SetActivityLog(const QString& text)
{
    TextArea::AppendText(ActivityLog, text + u'\n');
    TextArea::ScrollToEnd(ActivityLog);
    repaint();
    ActivityLog->repaint();
    // Handles waiting events, user input included, so a caller's state can change during this
    // call.
    QCoreApplication::processEvents();
}

void ProgressWin::ActivityLog_TextChange() { TextArea::MoveCaretToEnd(ActivityLog); }

bool ProgressWin::ActivityLog_KeyDown(const QString& key)
{
    if (!ControlEvents::MenuShortcutKeyHeld())
        return false;
    LogEditing::ShortcutKey(ActivityLog, key);
    return true;
}

bool ProgressWin::ActivityLog_MouseDown(int x, int y, bool contextualClick)
{
    if (!contextualClick)
        return false;
    // The text change puts the insertion point at the end.
    LogEditing::ContextMenu(ActivityLog, QPoint(x, y));
    return true;
}

void ProgressWin::CloseIt_Action()
{
    close();
}
