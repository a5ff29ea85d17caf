// Advanced mode: the Load column of the version table and the send button.
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "device/RadioState.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
using RadioState::kSvgaMinimumMcu;

// Gates the send button in both modes and in itemCheckChanged. Event_Open sets the status to
// "Unknown" just before its SetAdvancedControls call, so the button starts disabled.
bool statusKnown()
{
    return !Globals::FirmwareStatusIs(QStringLiteral("Unknown"));
}
}

// The order is a contract: itemCheckKey and the _Close methods use the same positions, 0 for MCU
// up to 6 for FPGA4. Reordering would restore and save ticks under another item's key.
QVector<QCheckBox*> Window1::itemChecks() const
{
    return {MCUcheck, SVGAcheck, FPGA0check, FPGA1check, FPGA2check, FPGA3check, FPGA4check};
}

void Window1::SetAdvancedControls(bool advanced)
{
    const bool mcuTooOld = Globals::m_dwMcuVersion < kSvgaMinimumMcu;
    // An installed SVGA of "N/A" blocks only the FPGA rows and leaves SVGA selectable, while an
    // MCU below the minimum blocks SVGA as well. A version equal to the minimum passes. The MCU
    // box is untouched in both cases.
    const bool restricted = SVGAinstalledText->text().compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0 || mcuTooOld;
    QCheckBox* const fpgaChecks[] = {FPGA0check, FPGA1check, FPGA2check, FPGA3check, FPGA4check};
    QLabel* const fpgaTexts[] = {FPGA0Text, FPGA1Text, FPGA2Text, FPGA3Text, FPGA4Text};
    if (restricted) {
        SVGAcheck->setChecked(false);
        for (QCheckBox* box : fpgaChecks)
            box->setChecked(false);
        SVGAcheck->setEnabled(!mcuTooOld);
        for (QCheckBox* box : fpgaChecks)
            box->setEnabled(false);
        SVGAText->setEnabled(!mcuTooOld);
        for (QLabel* text : fpgaTexts)
            text->setEnabled(false);
    }

    for (QWidget* w : std::initializer_list<QWidget*>{MCUText, SVGAText, FPGA0Text, FPGA1Text, FPGA2Text, FPGA3Text,
                                                      FPGA4Text, LoadText})
        w->setVisible(advanced);
    for (QCheckBox* box : itemChecks())
        box->setVisible(advanced);

    if (advanced) {
        SendQ9Button->setText(QStringLiteral("Send Checked Items To Q9"));
        SendQ9Button->setToolTip(QStringLiteral("Sends firmware for checked items,whether newer or not"));
        bool anyChecked = false;
        // Counts ticks only after the restrictions have cleared theirs. With an old MCU and only
        // FPGA2 ticked, that tick is already gone, so the button ends up disabled.
        for (QCheckBox* box : itemChecks())
            anyChecked = anyChecked || box->isChecked();
        SendQ9Button->setEnabled(anyChecked && statusKnown());
    } else {
        SendQ9Button->setText(QStringLiteral("Send All Firmware To Q9"));
        SendQ9Button->setToolTip(QStringLiteral("Sends all firmware to Q9,whether newer or not"));
        SendQ9Button->setEnabled(statusKnown());
    }
}

void Window1::itemCheckChanged(QCheckBox* box)
{
    if (box->isChecked()) {
        if (statusKnown())
            SendQ9Button->setEnabled(true);
        return;
    }
    // Unticking disables the button only when no other box is ticked. With MCU and SVGA ticked,
    // unticking MCU finds SVGA and leaves the button as it was.
    for (QCheckBox* other : itemChecks())
        if (other != box && other->isChecked())
            return;
    SendQ9Button->setEnabled(false);
}

void Window1::MCUcheck_Action() { itemCheckChanged(MCUcheck); }
void Window1::SVGAcheck_Action() { itemCheckChanged(SVGAcheck); }
void Window1::FPGA0check_Action() { itemCheckChanged(FPGA0check); }
void Window1::FPGA1check_Action() { itemCheckChanged(FPGA1check); }
void Window1::FPGA2check_Action() { itemCheckChanged(FPGA2check); }
void Window1::FPGA3check_Action() { itemCheckChanged(FPGA3check); }
void Window1::FPGA4check_Action() { itemCheckChanged(FPGA4check); }
