#include "ui/main/Window1.h"

#include "app/BusyGuard.h"
#include "config/SaveRestoreQ9Config.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"

// The pages stay disabled for the whole transfer, so nothing else starts an
// exchange with the Q9 and the configuration page stays the one shown.

void Window1::SaveConfigButton_Action()
{
    if (RefuseWhileBusy())
        return;
    BusyGuard::Scope busy(QStringLiteral("the configuration save"));
    TabPanel1->setEnabled(false);
    Serial1->flush();
    SaveRestoreQ9Config::Save();
    TabPanel1->setEnabled(true);
}

void Window1::RestoreConfigButton_Action()
{
    if (RefuseWhileBusy())
        return;
    BusyGuard::Scope busy(QStringLiteral("the configuration restore"));
    TabPanel1->setEnabled(false);
    Serial1->flush();
    SaveRestoreQ9Config::Restore();
    TabPanel1->setEnabled(true);
}
