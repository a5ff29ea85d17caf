#include "ui/main/Window1.h"

#include "app/App.h"
#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/ControlEvents.h"
#include "ui/main/MenuBar1.h"

#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

Window1::Window1()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
    // Status lines go to its log; a trace line holds its paints.
    StatusWindows::setLog(this, this);
    StatusWindows::holdPaintsOf(this);
}

Window1::~Window1()
{
    // The shared bar outlives this window; the next main window shows it again.
    if (MenuBar1* bar = MenuBar1::instance(); bar->parent() == this)
        bar->setParent(nullptr);
}

void Window1::Layout()
{
    setMenuBar(MenuBar1::instance());

    // The design sizes are those of the content area below the menu bar.
    m_content = new QWidget(this);
    m_content->setMinimumSize(kMinWidth, kMinHeight);
    m_content->setMaximumSize(32000, 32000);
    m_content->resize(kDesignWidth, kDesignHeight);
    setCentralWidget(m_content);
    m_layout = new DesignLayout(m_content, QSize(kDesignWidth, kDesignHeight));

    setWindowTitle(QStringLiteral("Vantrell Q9 Utility"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    menuBar()->setVisible(true);
    resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
}

void Window1::AddMenuHandlers()
{
    bindMenuHandler(QStringLiteral("HelpAboutQ9Util"), &Window1::_HelpAboutQ9Util_Action);
    bindMenuHandler(QStringLiteral("HelpReleaseNotes"), &Window1::_HelpReleaseNotes_Action);
    bindMenuHandler(QStringLiteral("HelpQ9UtilHelp"), &Window1::_HelpQ9UtilHelp_Action);
    bindMenuHandler(QStringLiteral("ViewTraceMenu"), &Window1::_ViewTraceMenu_Action);
    bindMenuHandler(QStringLiteral("FileSaveAs"), &Window1::_FileSaveAs_Action);
    bindMenuHandler(QStringLiteral("ViewAdvancedMode"), &Window1::_ViewAdvancedMode_Action);
    bindMenuHandler(QStringLiteral("BrowserHelp"), &Window1::_BrowserHelp_Action);

    // The window's keys are those typed while no control has the focus.
    ControlEvents::onKeyDown(this, [this](QKeyEvent* e) {
        QWidget* focus = QApplication::focusWidget();
        if (!isActiveWindow() || (focus && focus != this))
            return false;
        return Event_KeyDown(ControlEvents::keyText(e));
    });
}

void Window1::bindMenuHandler(const QString& itemName, bool (Window1::*handler)())
{
    m_menuHandlers.insert(itemName, handler);
    if (QAction* item = menuItem(itemName))
        connect(item, &QAction::triggered, this, [this, item, itemName] {
            // The toolkit flips a check mark by itself; here the handler alone decides it.
            if (item->isCheckable())
                item->setChecked(!item->isChecked());
            runMenuHandler(itemName);
        });
}

void Window1::runMenuHandler(const QString& itemName)
{
    // The bar is shared; the other windows bind no handlers to it.
    QWidget* front = QApplication::activeWindow();
    if (front && front != this)
        return;
    if (auto handler = m_menuHandlers.value(itemName))
        (this->*handler)();
}

void Window1::OpenControls()
{
    SerialPortMenu_Open();
    PortCheck_Open();
    PortField_Open();
    StaticText19_Open();
    TesterField_Open();
    GroupBox4_Open();
    pictureBox_Open();
}

void Window1::CloseControls()
{
    SerialPortMenu_Close();
    MCUcheck_Close();
    SVGAcheck_Close();
    FPGA0check_Close();
    FPGA1check_Close();
    FPGA2check_Close();
    FPGA3check_Close();
    FPGA4check_Close();
}

bool Window1::RefuseWhileBusy()
{
    if (!BusyGuard::IsBusy())
        return false;
    Beep::Beep();
    Globals::SetStatusText(QStringLiteral("Please wait until %1 has finished.").arg(BusyGuard::Task()), false);
    return true;
}

void Window1::closeEvent(QCloseEvent* event)
{
    // A close (or Quit) during a long task waits for its end: a download or
    // a configuration transfer cut off halfway would be lost.
    if (BusyGuard::IsBusy()) {
        event->ignore();
        if (!m_closeWaiting) {
            m_closeWaiting = true;
            BusyGuard::WhenIdle([window = QPointer<Window1>(this)] {
                if (window) {
                    window->m_closeWaiting = false;
                    window->close();
                }
            });
        }
        return;
    }
    // The controls close before the window, so what they record is saved.
    CloseControls();
    Event_Close();
    event->accept();
}
