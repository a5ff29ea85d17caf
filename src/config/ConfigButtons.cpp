#include "ui/main/Window1.h"

#include "app/BusyGuard.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"

namespace {

// The pages stay disabled for the whole transfer, so nothing else starts an
// exchange with the Q9 and the configuration page stays the one shown.
void runTransfer(Window1* window, const QString& task, bool (*transfer)())
{
    if (window->RefuseWhileBusy())
        return;
    BusyGuard::Scope busy(task);
    window->TabPanel1->setEnabled(false);
    window->Serial1->flush();
    transfer();
    window->TabPanel1->setEnabled(true);
}

}

void Window1::SaveConfigButton_Action()
{
    runTransfer(this, QStringLiteral("the configuration save"), &SaveRestoreQ9Config::Save);
}

void Window1::RestoreConfigButton_Action()
{
    runTransfer(this, QStringLiteral("the configuration restore"), &SaveRestoreQ9Config::Restore);
}
