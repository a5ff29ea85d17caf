// The main window's open step: the help folder check, the saved settings,
// the agreement on the first run, the default folders, the saved port and
// the first device check.
#include "ui/main/Window1.h"

#include "app/App.h"
#include "app/BusyGuard.h"
#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Quit.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "platform/WindowPlacement.h"
#include "tester/MacroSettings.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "update/FolderPaths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {
const QString kPrefFileName = QStringLiteral(".Q9UtilPrefs");
const QString kAgreementFile = QStringLiteral("License.rtf");
constexpr int kOffScreenTop = 10000;
constexpr int kPushButtonHeight = 25;
constexpr int kKillDelayMs = 250;
// What a refused action names while start-up runs.
const QString kStartupTask = QStringLiteral("the start-up");
// A window manager frames a new window at once on an idle machine; start-up
// goes on without the frame after this.
constexpr int kPlaceLimitMs = 2000;
// Far beyond any screen, and small enough that sums of edges and sizes stay
// in range; the window is fitted to its screen anyway.
constexpr qint64 kGeometryBound = QWIDGETSIZE_MAX;

// A saved edge or size, bounded: a settings file may hold any number.
int savedGeometry(const QString& key, int current)
{
    return int(std::clamp(EasyPrefs::GetPrefNumber(key, current), -kGeometryBound, kGeometryBound));
}

// Makes the folder name inside parent when it is missing.
QDir ensureFolder(const QDir& parent, const QString& name)
{
    if (!parent.exists(name))
        parent.mkdir(name);
    return QDir(parent.filePath(name));
}
}

void Window1::Event_Open()
{
    QApplication::setQuitOnLastWindowClosed(true);
    mStartup = true;
    setWindowTitle(QStringLiteral("Vantrell Q9 Utility Revision ") + App::ShortVersion());
    OpenControls();

    // Without the help folder the program cannot show its agreement or help.
    const QFileInfo agreement(QDir(Globals::appHelpFolder).filePath(kAgreementFile));
    if (Globals::appHelpFolder.isEmpty() || !agreement.exists()) {
        setTopEdge(kOffScreenTop);
        killTimer->setInterval(Clock::TimerMs(kKillDelayMs));
        killTimer->setSingleShot(true);
        killTimer->start();
        return;
    }

    EasyPrefs::InitPrefFile(kPrefFileName);
    Globals::m_PortField = EasyPrefs::GetPrefString(QStringLiteral("PortField"), QStringLiteral("/dev/ttyUSB0"));
    Globals::m_PortCheck = EasyPrefs::GetPrefBoolean(QStringLiteral("PortCheck"), false);
    m_Port = -1;
    m_PortName = EasyPrefs::GetPrefString(QStringLiteral("PortName"), QString());
    Globals::m_FolderPath = EasyPrefs::GetPrefString(QStringLiteral("FolderPath"), QString());
    Globals::m_ConfigFolderPath = EasyPrefs::GetPrefString(QStringLiteral("ConfigFolderPath"), QString());
    Globals::m_Verbose = EasyPrefs::GetPrefBoolean(QStringLiteral("Verbose"), false);
    Globals::m_AdvancedMode = EasyPrefs::GetPrefBoolean(QStringLiteral("AdvancedMode"), false);
    ViewAdvancedMode()->setChecked(Globals::m_AdvancedMode);
    ViewTraceMenu()->setChecked(Globals::m_Verbose);
    Globals::m_TabPanel = EasyPrefs::GetPrefNumber(QStringLiteral("Tab"), 0);
    const QVector<QCheckBox*> boxes = itemChecks();
    for (int i = 0; i < boxes.size(); ++i)
        if (EasyPrefs::GetPrefBoolean(itemCheckKey(i), false))
            boxes[i]->setChecked(true);

    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    SetAdvancedControls(Globals::m_AdvancedMode);

    for (int i = 0; i < MacroSettings::kMacroCount; ++i)
        mCommandMacroButtonText.append(
            EasyPrefs::GetPrefString(MacroSettings::ButtonKey(i), MacroSettings::DefaultButtonText(i)));
    for (int i = 0; i < MacroSettings::kMacroCount; ++i)
        mCommandMacroCommandText.append(EasyPrefs::GetPrefString(MacroSettings::CommandKey(i), QString()));
    for (int i = 0; i < kCommandMacroButtonCount; ++i)
        CommandMacroButton(i)->setText(mCommandMacroButtonText[i]);

    const int designTop = topEdge();
    setLeftEdge(savedGeometry(QStringLiteral("winLEFT"), leftEdge()));
    setContentWidth(savedGeometry(QStringLiteral("winWIDTH"), contentWidth()));
    setTopEdge(savedGeometry(QStringLiteral("winTOP"), topEdge()));
    setContentHeight(savedGeometry(QStringLiteral("winHEIGHT"), contentHeight()));
    // Where the window is shown: the saved left edge, at the design top,
    // which start-up keeps whatever the settings say.
    const QPoint startPlace(leftEdge(), designTop);

    if (EasyPrefs::GetPrefNumber(QStringLiteral("First"), 0) == 0) {
        hide();
        // With the main window hidden, the agreement is the last window: its
        // closing must not end the program before the answer is read.
        QApplication::setQuitOnLastWindowClosed(false);
        LicenseAgreement::instance()->exec();
        QApplication::setQuitOnLastWindowClosed(true);
        // The agreement quits by itself when it could not show its document.
        if (Quit::Requested())
            return;
        if (!m_Agree) {
            mStartup = false;
            m_startupFinished = true;
            setEdges(startPlace);
            // The close step writes the settings (without "First"), then the program ends.
            close();
            Quit::Quit(0);
            return;
        }
    }
    // From its first showing to its end, start-up is a task like a transfer:
    // the waits below run events, and a click must not start another
    // exchange, change the port under the check or end the window within
    // it. What talks to the Q9 or changes the port is refused meanwhile, and
    // a close or a quit waits for the end.
    const BusyGuard::Scope busy(kStartupTask);
    // Shown where start-up leaves it, by its frame's corner and no larger
    // than the screen, so that its title bar is on the screen from the start
    // (a settings file from a larger screen must not put it out of reach).
    // The device check below sleeps the thread: the window must be framed
    // and drawn before it, or it stays black and where it was first put.
    WindowPlacement::FitOnScreenAt(this, startPlace);
    show();
    WindowPlacement::WaitUntilPlaced(this, Clock::LimitMs(kPlaceLimitMs));

    const QDir home = QDir::home();
    if (!QDir::homePath().isEmpty() && home.exists()) {
        const QDir vantrell = ensureFolder(home, FolderPaths::kVantrellFolder);
        const QDir firmware = ensureFolder(vantrell, FolderPaths::kFirmwareFolder);
        if (Globals::m_FolderPath.isEmpty())
            Globals::m_FolderPath = FolderPaths::StoredForm(firmware);
        const QDir configuration = ensureFolder(vantrell, FolderPaths::kConfigurationFolder);
        if (Globals::m_ConfigFolderPath.isEmpty())
            Globals::m_ConfigFolderPath = FolderPaths::StoredForm(configuration);
    }

    FolderPath->setText(FolderPaths::DisplayForm(Globals::m_FolderPath));
    Globals::SetStatusText(QStringLiteral("Vantrell Q9 Utility for Linux Revision ") + App::ShortVersion(), false);

    // The port controls' handlers are for the user's choices, refused while
    // start-up runs: start-up sets the controls itself, without them.
    const QList<SerialPort::PortEntry> ports = SerialPort::systemPorts();
    Serial1->clearRequestToSend();
    {
        const QSignalBlocker own(SerialPortMenu);
        for (int i = 0; i < ports.size(); ++i) {
            SerialPortMenu->addItem(ports[i].name, ports[i].location);
            if (ports[i].name.compare(m_PortName, Qt::CaseInsensitive) == 0)
                m_Port = i;
        }
        // Adding the first row selects it; the saved row is chosen below.
        SerialPortMenu->setCurrentIndex(-1);
    }
    m_portMenuRow = -1;

    if (m_Port >= 0 && ports[int(m_Port)].name.compare(QStringLiteral("modem"), Qt::CaseInsensitive) != 0) {
        PortField->setText(Globals::m_PortField);
        {
            const QSignalBlocker own(PortCheck);
            PortCheck->setChecked(Globals::m_PortCheck);
        }
        if (Globals::m_PortCheck)
            Serial1->assignName(Globals::m_PortField);
        else
            Serial1->assignIndex(int(m_Port));
        if (!Serial1->open()) {
            Beep::Beep();
            QMessageBox::warning(this, QString(), QStringLiteral("Error opening serial port"));
        }
    }

    m_layout->setPushButtonHeights(kPushButtonHeight);

    {
        const QSignalBlocker own(SerialPortMenu);
        SerialPortMenu->setCurrentIndex(int(m_Port));
    }
    m_portMenuRow = SerialPortMenu->currentIndex();
    Checklocalfiles();
    if (m_Port >= 0) {
        CheckQ9Version();
        CheckNewVersion();
        TabPanel1->setValue(int(Globals::m_TabPanel));
    } else {
        TabPanel1->setValue(0);
    }

    mStartup = false;
    m_startupFinished = true;
    // Back to the design top, with the left edge where it is now: the saved
    // one, or where the user moved the window meanwhile. The design top is
    // that of the content area; a title bar above it must still be on the
    // screen to be grabbed.
    WindowPlacement::FitOnScreenAt(this, QPoint(leftEdge(), designTop));
}

void Window1::killTimer_Action()
{
    killTimer->stop();
    QMessageBox::warning(this, QString(),
                         QStringLiteral("ERROR: The HELP folder must be in the") + u'\n'
                             + QStringLiteral("same location as the Q9 Utility app."));
    Quit::Quit(0);
}
