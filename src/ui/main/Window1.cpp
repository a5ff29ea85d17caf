#include "ui/main/Window1.h"

#include "app/App.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

Window1::Window1()
{
    Layout();
    CreateControls();
    AddMenuHandlers();
}

Window1::~Window1() = default;

void Window1::Layout()
{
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
    resize(kDesignWidth, kDesignHeight);
}

void Window1::AddMenuHandlers()
{
    // The menu bar and its handlers arrive with the menus.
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

void Window1::Event_Open()
{
    QApplication::setQuitOnLastWindowClosed(true);
    mStartup = true;
    show();
    OpenControls();
    mStartup = false;
}

void Window1::Event_Close()
{
}

void Window1::CloseControls()
{
    SerialPortMenu_Close();
}

void Window1::closeEvent(QCloseEvent* event)
{
    // The controls close before the window, so what they record is saved.
    CloseControls();
    Event_Close();
    event->accept();
}
