// The page switch: record the page and make it ready for the device's state.
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/TabPanel.h"
#include "platform/TextColour.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
// These values are the panel's own page positions, because TabPanel1->value() is compared with
// them directly. PortPage and ConfigurationPage fall through to the default case.
enum Page { PortPage = 0, FirmwarePage = 1, ConfigurationPage = 2, TesterPage = 3, CapturePage = 4 };

// The capture time estimate that goes with each sensed rate, by label index.
constexpr double kEstimateRates[] = {4800, 9600, 19200, 38400};
const QColor kEstimateHighlight(0x00, 0x00, 0xD0);

void setLook(QLabel* label, bool bold, const QColor& colour)
{
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    TextColour::Set(label, QPalette::WindowText, colour);
}
}

void Window1::TabPanel1_Change()
{
    Globals::m_TabPanel = TabPanel1->value();
    const bool main = Globals::FirmwareStatusIs(QStringLiteral("Main"));
    switch (Globals::m_TabPanel) {
    case FirmwarePage:
        StatusField->setFocus();
        break;
    case TesterPage:
        // Set in both directions, since the firmware status may have changed since the page was
        // last shown.
        for (int i = 0; i < kCommandMacroButtonCount; ++i)
            CommandMacroButton(i)->setEnabled(main);
        TesterField->setEnabled(main);
        ClearButton->setEnabled(main);
        // A disabled widget cannot take the keyboard focus, so it moves only when the field was
        // just enabled.
        if (main)
            TesterField->setFocus();
        break;
    case CapturePage: {
        CaptureImageButton->setEnabled(main);
        QLabel* chosen = nullptr;
        // Every label is first reset to plain and disabled, which clears the previous highlight. A
        // rate of 19200 picks index 2; an unlisted rate leaves all of them dimmed.
        // kImageTimeEstimateCount must not exceed the length of kEstimateRates.
        for (int i = 0; i < kImageTimeEstimateCount; ++i) {
            QLabel* estimate = imageTimeEstimate(i);
            estimate->setEnabled(false);
            setLook(estimate, false, Qt::black);
            if (Globals::m_dwBaudRate == kEstimateRates[i])
                chosen = estimate;
        }
        if (chosen) {
            chosen->setEnabled(true);
            setLook(chosen, true, kEstimateHighlight);
        }
        break;
    }
    default:
        break;
    }
}
