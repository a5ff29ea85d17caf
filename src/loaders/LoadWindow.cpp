/*
 * Builds the firmware load window and ties its button, close box and timer to the load. Event_Open
 * positions the window and starts a one-shot timer, whose timeout calls BeginLoad once the event
 * loop runs. BeginLoad sets the button's text and m_loadRunning, and these two decide whether a
 * click or a close request cancels the load or closes the window. Cancelling only sets
 * Globals::m_cancelling, which the loaders' block loop tests.
 */
#include "loaders/LoadWindow.h"

#include "app/Globals.h"
#include "app/StatusWindows.h"
#include "platform/TextArea.h"
#include "platform/Clock.h"
#include "platform/DesignLayout.h"
#include "platform/TextColour.h"
#include "platform/WindowPlacement.h"
#include "ui/LogEditing.h"
#include "ui/main/Window1.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

namespace {

using Lock = DesignLayout::Lock;

constexpr int kButtonHeight = 25;
constexpr int kStartDelayMs = 25;
// The window opens this far below where it would be centred.
constexpr int kBelowCentre = 40;

// BeginLoad puts this same text on the button, and CloseIt_Action compares against it, so the two
// must change together.
const QString kCancel = QStringLiteral("Cancel");

}

LoadWindow::LoadWindow() : QDialog(Window1::instance())
{
    // Layout creates m_layout, through which CreateControls places the controls, so it has to run
    // first.
    Layout();
    CreateControls();
    // A block's trace lines are painted together, after the block.
    StatusWindows::holdPaintsOf(this);
}

void LoadWindow::Layout()
{
    setWindowTitle(QStringLiteral("Loading Q9 Firmware"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kDesignWidth, kDesignHeight);
    m_layout = new DesignLayout(this, QSize(kDesignWidth, kDesignHeight));
}

void LoadWindow::CreateControls() { _CreateControls0(); }

void LoadWindow::_CreateControls0()
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_layout->place(GroupBox1, QRect(12, 14, 476, 182), Lock::Left | Lock::Top);

    ActivityLog = new QTextEdit(GroupBox1);
    ActivityLog->setObjectName(QStringLiteral("ActivityLog"));
    ActivityLog->setReadOnly(true);
    ActivityLog->setAcceptRichText(false);
    ActivityLog->setTabChangesFocus(true);
    ActivityLog->setLineWrapMode(QTextEdit::NoWrap);
    ActivityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ActivityLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextColour::Set(ActivityLog, QPalette::Base, Qt::white);
    TextColour::Set(ActivityLog, QPalette::Text, Qt::black);
    m_layout->place(ActivityLog, QRect(20, 23, 460, 162), Lock::Left | Lock::Top);
    connect(ActivityLog, &QTextEdit::textChanged, this, &LoadWindow::ActivityLog_TextChange);
    LogEditing::Bind(
        ActivityLog, [this](const QString& key) { return ActivityLog_KeyDown(key); },
        [this](int x, int y, bool contextualClick) { return ActivityLog_MouseDown(x, y, contextualClick); });

    CloseIt = new QPushButton(QStringLiteral("Close"), this);
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    // A QDialog hands Enter to an auto-default or default button; with both off, a stray Enter
    // does not press Cancel during a load.
    CloseIt->setAutoDefault(false);
    CloseIt->setDefault(false);
    m_layout->place(CloseIt, QRect(390, 208, 90, 22), Lock::Left | Lock::Top);
    connect(CloseIt, &QPushButton::clicked, this, &LoadWindow::CloseIt_Action);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    m_layout->place(ProgressBar1, QRect(12, 208, 360, 20), Lock::Left | Lock::Top);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(Clock::TimerMs(kStartDelayMs));
    connect(Timer1, &QTimer::timeout, this, &LoadWindow::Timer1_Action);

    setTabOrder(ActivityLog, CloseIt);
    setTabOrder(CloseIt, ProgressBar1);
}

bool LoadWindow::ActivityLog_KeyDown(const QString& key)
{
    return LogEditing::KeyDown(ActivityLog, key);
}

bool LoadWindow::ActivityLog_MouseDown(int x, int y, bool contextualClick)
{
    return LogEditing::MouseDown(ActivityLog, x, y, contextualClick);
}

void LoadWindow::ActivityLog_TextChange() { TextArea::MoveCaretToEnd(ActivityLog); }

void LoadWindow::CloseIt_Action()
{
    // The running loader sees the request at its next block and asks.
    if (CloseIt->text().compare(kCancel, Qt::CaseInsensitive) == 0) {
        Globals::m_cancelling = true;
        return;
    }
    close();
}

void LoadWindow::Timer1_Action()
{
    // BeginLoad processes events while it runs, so a timer still ticking could fire inside it and
    // start a second load.
    Timer1->stop();
    BeginLoad();
}

void LoadWindow::Event_Open()
{
    m_layout->setPushButtonHeights(kButtonHeight);
    const Window1* main = Window1::instance();
    WindowPlacement::CentreOver(this, main);
    // The horizontal centre is worked out here: a main window 900 wide at x 100 gives 450 + 100 -
    // 250 = 300. The vertical place comes from CentreOver, and KeepOnScreen runs last because the
    // downward shift may push the window off the screen.
    const int left = int(main->width() / 2.0 + main->x() - width() / 2.0);
    move(left, y() + kBelowCentre);
    WindowPlacement::KeepOnScreen(this, main);
    Globals::m_loadingfirmware = true;
    Timer1->setSingleShot(true);
    Timer1->start();
}

void LoadWindow::Event_Close()
{
    Globals::m_loadingfirmware = false;
}

void LoadWindow::closeEvent(QCloseEvent* event)
{
    // While the load runs, the close box is the Cancel button: the loaders
    // keep addressing this window until they end.
    if (m_loadRunning) {
        event->ignore();
        // CloseIt reads "Cancel" at this point, so the action sets the flag and returns without
        // calling close() again. BeginLoad clears m_loadRunning before its own close(), which
        // therefore passes this test.
        CloseIt_Action();
        return;
    }
    // QDialog::closeEvent is not called, since it would call reject() and through it close()
    // again.
    Event_Close();
    event->accept();
}

void LoadWindow::reject()
{
    // Escape closes the window as the close box does.
    close();
}
