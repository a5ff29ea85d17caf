// The load sequence: which firmware items are sent, in the order MCU, SVGA,
// FPGA 0 to 4, and where the sequence stops.
#include "loaders/LoadWindow.h"

#include "app/Globals.h"
#include "device/RadioState.h"
#include "loaders/FPGALoader.h"
#include "loaders/MCULoader.h"
#include "loaders/SVGALoader.h"
#include "update/FirmwareItems.h"
#include "platform/TextArea.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

namespace {

using RadioState::kSvgaMinimumMcu;

// Sends one item: its start line, its loader, and its failure line when
// the loader fails. False when the item failed.
bool send(const QString& item, bool (*load)())
{
    Globals::SetStatusText(QStringLiteral("Starting ") + item + QStringLiteral(" firmware load"), false);
    if (load())
        return true;
    Globals::SetStatusText(item + QStringLiteral(" firmware load failed"), false);
    return false;
}

bool sendFpga(int n)
{
    Globals::m_FPGA_ix = n;
    return send(QStringLiteral("FPGA ") + QString::number(n), FPGALoader::Load);
}

bool mcuTooOld()
{
    return Globals::m_dwMcuVersion < kSvgaMinimumMcu;
}

QCheckBox* fpgaCheck(int n)
{
    return Window1::instance()->*kFirmwareItems[kFirstFpgaRow + n].check;
}

bool fpgaIsNew(int n)
{
    return Window1::instance()->*kFirmwareItems[kFirstFpgaRow + n].newFlag;
}

// Every item, or in advanced mode the checked ones. False when an item failed.
bool sendAll()
{
    Window1* w = Window1::instance();
    const bool advanced = Globals::m_AdvancedMode;
    if ((!advanced || w->MCUcheck->isChecked()) && !send(QStringLiteral("MCU"), MCULoader::Load))
        return false;
    if (mcuTooOld() || Globals::m_cancelling)
        return true;
    const bool svga = advanced ? w->SVGAcheck->isChecked() : Globals::m_SVGAinstalled;
    if (svga && !send(QStringLiteral("SVGA"), SVGALoader::Load))
        return false;
    if (!Globals::m_SVGAinstalled || Globals::m_cancelling)
        return true;
    for (int n = 0; n < kFpgaCount; ++n) {
        if ((!advanced || fpgaCheck(n)->isChecked()) && !sendFpga(n))
            return false;
        if (Globals::m_cancelling)
            return true;
    }
    return true;
}

// The items for which the folder holds a newer file. False when an item failed.
bool sendNew()
{
    Window1* w = Window1::instance();
    if (w->newMCUavailable && !send(QStringLiteral("MCU"), MCULoader::Load))
        return false;
    if (mcuTooOld() || Globals::m_cancelling)
        return true;
    if (w->newSVGAavailable && !send(QStringLiteral("SVGA"), SVGALoader::Load))
        return false;
    if (Globals::m_cancelling)
        return true;
    for (int n = 0; n < kFpgaCount; ++n) {
        if (fpgaIsNew(n) && !sendFpga(n))
            return false;
        if (Globals::m_cancelling)
            return true;
    }
    return true;
}

}

void LoadWindow::BeginLoad()
{
    CloseIt->setText(QStringLiteral("Cancel"));
    m_loadRunning = true;
    bool failed = false;
    if (Globals::m_sendAll)
        failed = !sendAll();
    else if (Globals::m_sendNew)
        failed = !sendNew();
    m_loadRunning = false;

    if (!Globals::m_Verbose && !failed) {
        close();
        return;
    }
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(ProgressBar1->maximum());
    TextArea::AppendText(ActivityLog, QStringLiteral("Click \"Close\" to close this window\n \n"));
    CloseIt->setText(QStringLiteral("Close"));
}
