#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/Beep.h"
#include "update/FirmwareItems.h"
#include "update/RevisionNumber.h"

#include <QLabel>
#include <QPushButton>

void Window1::CheckNewVersion()
{
    bool somethingNew = false;
    for (const FirmwareItem& item : kFirmwareItems) {
        const QString installed = (this->*item.installedLabel)->text();
        bool& isNew = this->*item.newFlag;
        // "N/A": the Q9 has no such item, or it could not be read.
        if (installed.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0)
            isNew = false;
        else
            isNew = RevisionNumber::Value((this->*item.availableLabel)->text()) > RevisionNumber::Value(installed);
        somethingNew = somethingNew || isNew;
    }

    // A Q9 in its boot loader has no MCU firmware to keep: any MCU file will do.
    if (Globals::FirmwareStatusIs(QStringLiteral("Bootloader"))) {
        newMCUavailable = true;
        SendQ9Button->setEnabled(true);
    }

    if (somethingNew && !Globals::FirmwareStatusIs(QStringLiteral("Unknown"))) {
        // Only a Q9 running its main firmware, outside a check that asked for quiet.
        if (Globals::FirmwareStatusIs(QStringLiteral("Main")) && !mStartup) {
            Beep::Beep();
            ShowReleaseNotes();
        }
        Globals::SetStatusText(QStringLiteral("New firmware is available for your Q9"), false);
        SendQ9AllButton->setEnabled(true);
    } else {
        SendQ9AllButton->setEnabled(false);
    }
}
