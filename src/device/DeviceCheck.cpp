// "Test Communications" and the version check: find the Q9, read its
// revisions and show what was found.
#include "ui/main/Window1.h"

#include "app/App.h"
#include "app/Globals.h"
#include "device/RadioState.h"
#include "platform/NumberFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Device link retries: the test tries twice, the check three times.
constexpr qint64 kTestRetries = 1;
// A pass over the four rates waits a little over a second at each, so a silent Q9 costs this check
// three passes, more than twelve seconds, against some eight for the test.
constexpr qint64 kCheckRetries = 2;
// From MCU revision 01.35 on the configuration can be saved and restored.
constexpr double kConfigMinimumMcu = 135;

bool stateIs(const char* state)
{
    return Globals::FirmwareStatusIs(QLatin1String(state));
}

QString baudText()
{
    return NumberFormat::Format(Globals::m_dwBaudRate, QStringLiteral("#####"));
}
}

// With read false every label gets unreadText, even where Globals holds a revision read before the
// failure.
void Window1::showInstalledRevisions(bool read, const QString& unreadText)
{
    QLabel* const labels[] = {MCUinstalledText, SVGAinstalledText, FPGA0installedText, FPGA1installedText,
                              FPGA2installedText, FPGA3installedText, FPGA4installedText};
    if (read) {
        const QString texts[] = {Globals::m_strMcuVersion,   Globals::m_strSVGAVersion, Globals::m_strFPGA0Version,
                                 Globals::m_strFPGA1Version, Globals::m_strFPGA2Version, Globals::m_strFPGA3Version,
                                 Globals::m_strFPGA4Version};
        // Pairs labels and texts by position, so both arrays must keep the same order and length,
        // and 7 must match them.
        for (int i = 0; i < 7; ++i)
            labels[i]->setText(texts[i]);
        // The number is the revision times 100: 01.35 reads as 1 * 100 + 35 = 135.
        if (Globals::m_dwMcuVersion >= kConfigMinimumMcu) {
            SaveConfigButton->setEnabled(true);
            RestoreConfigButton->setEnabled(true);
        }
        return;
    }
    for (QLabel* label : labels)
        label->setText(unreadText);
    SaveConfigButton->setEnabled(false);
    RestoreConfigButton->setEnabled(false);
}

void Window1::showMainTitle()
{
    setWindowTitle(QStringLiteral("Vantrell Q9 Utility Revision ") + App::ShortVersion() + QStringLiteral(" on ")
                   + SerialPortMenu->currentText() + QStringLiteral(" at ") + baudText() + QStringLiteral(" bit/s"));
}

void Window1::TestCommunicationsButton_Action()
{
    if (RefuseWhileBusy())
        return;
    // Off until the end: Refresh handles events while it pauses between sends, so a second click
    // could start a test inside this one.
    TestCommunicationsButton->setEnabled(false);
    // At least one retry is needed to report a boot loader: the first attempt takes whatever
    // answered as the main firmware, and only the sensing of a retry leaves the state at
    // BootLoader.
    const bool read = RadioState::Refresh(kTestRetries);
    if (stateIs("BootLoader")) {
        MyMsgBox(QStringLiteral("Q9 boot loader is ready for firmware load. RS232 ") + baudText()
                 + QStringLiteral(" bps."));
        Globals::SetStatusText(QStringLiteral("Q9 boot loader is ready for firmware load."), false);
    } else if (stateIs("Main")) {
        // The state picks the message, not read: main firmware that answered the rate probe but
        // not the revision query still lands here, with "--" as its revision.
        const QString revision = QStringLiteral("Q9 MCU Revision ") + Globals::m_strMcuVersion + QStringLiteral(". ");
        const QString speed = SerialPortMenu->currentText() + QStringLiteral(" RS232 speed ") + baudText();
        MyMsgBox(revision + u'\n' + speed + QStringLiteral(" bit/s."));
        Globals::SetStatusText(revision + speed + QStringLiteral(" bit/s"), false);
        showMainTitle();
    } else {
        MyMsgBox(QStringLiteral("Q9 is not responding."));
    }
    showInstalledRevisions(read, QStringLiteral("--"));
    SetAdvancedControls(Globals::m_AdvancedMode);
    // The test itself never beeps nor opens the release notes.
    mStartup = true;
    CheckNewVersion();
    // Must be cleared again: while it is set, choosing a port only notes the row and opens
    // nothing.
    mStartup = false;
    TestCommunicationsButton->setEnabled(true);
}

// Returns the result of Refresh. False does not have to mean a silent Q9: when the last FPGA query
// of the final attempt fails, the reading fails too, though the state is Main.
bool Window1::CheckQ9Version()
{
    const bool read = RadioState::Refresh(kCheckRetries);
    if (stateIs("Unknown")) {
        Globals::SetStatusText(QStringLiteral("Q9 is not responding."), false);
    } else if (stateIs("Bootloader")) {
        Globals::SetStatusText(QStringLiteral("Q9 boot loader is waiting for firmware load."), false);
    } else if (stateIs("Main")) {
        Globals::SetStatusText(QStringLiteral("Q9 MCU revision ") + Globals::m_strMcuVersion + QStringLiteral(". ")
                                   + SerialPortMenu->currentText() + QStringLiteral(" RS232 speed ") + baudText()
                                   + QStringLiteral(" bit/s"),
                               false);
        showMainTitle();
    }
    // During start-up a failed check keeps the design's "---" and buttons.
    if (read || !mStartup)
        showInstalledRevisions(read, QStringLiteral("---"));
    SetAdvancedControls(Globals::m_AdvancedMode);
    return read;
}
