// The Firmware page's two send buttons and the modal load window they open.
#include "ui/main/Window1.h"

#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/TextArea.h"

#include <QPushButton>
#include <QTextEdit>

namespace {

const QString kTask = QStringLiteral("the firmware load");

}

void Window1::SendQ9Button_Action()
{
    if (RefuseWhileBusy())
        return;
    BusyGuard::Scope busy(kTask);
    SendQ9Button->setEnabled(false);
    Checklocalfiles();
    Globals::SetStatusText(QStringLiteral("Loading firmware from ") + Globals::m_FolderPath, false);
    Globals::m_sendAll = true;
    if (LoadFirmware())
        CheckQ9Version();
    SetAdvancedControls(Globals::m_AdvancedMode);
    // Enabled whatever the check after the load found.
    SendQ9Button->setEnabled(true);
    Globals::m_sendAll = false;
    Clock::DoEvents();
}

void Window1::SendQ9AllButton_Action()
{
    if (RefuseWhileBusy())
        return;
    BusyGuard::Scope busy(kTask);
    const QDateTime started = Clock::LocalNow();
    SendQ9AllButton->setEnabled(false);
    if (!CheckQ9Version()) {
        SendQ9AllButton->setEnabled(true);
        return;
    }
    Checklocalfiles();
    Globals::SetStatusText(QStringLiteral("Loading firmware from ") + Globals::m_FolderPath, false);
    if (newMCUavailable || newSVGAavailable || newFPGA0available || newFPGA1available || newFPGA2available
        || newFPGA3available || newFPGA4available) {
        Globals::m_sendNew = true;
        if (LoadFirmware()) {
            CheckQ9Version();
            Checklocalfiles();
            // Quiet: no beep and no release notes after a load.
            mStartup = true;
            CheckNewVersion();
            mStartup = false;
            SendQ9AllButton->setEnabled(false);
            Globals::m_sendNew = false;
        }
    }
    const qint64 seconds = Clock::LocalNow().toSecsSinceEpoch() - started.toSecsSinceEpoch();
    Globals::SetStatusText(QStringLiteral("Elapsed time: ") + QString::number(seconds) + QStringLiteral(" seconds"),
                           true);
    CheckQ9Version();
    Clock::DoEvents();
}

bool Window1::LoadFirmware()
{
    // The load runs inside the window's modal loop; this returns once it has closed.
    LoadWindow::instance()->exec();
    return true;
}
