#pragma once

// The main window as the configuration save and restore tests start it: on
// a simulated Q9's port, with its configuration page and both buttons usable.

#include "Q9Simulator.h"

#include "app/Globals.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QPushButton>
#include <QString>

namespace ConfigSetup {

// Moves the main window's port to sim; what sim heard before is forgotten.
inline bool connectTo(Window1* w, q9sim::Q9Simulator& sim)
{
    w->Serial1->close();
    w->Serial1->assignName(sim.slavePath());
    if (!w->Serial1->open())
        return false;
    sim.clearReceived();
    return true;
}

// A Q9 in its main firmware at mcuVersion on sim, with files going to folder.
inline bool prepare(Window1* w, q9sim::Q9Simulator& sim, const QString& mcuVersion, const QString& folder)
{
    if (!connectTo(w, sim))
        return false;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_strMcuVersion = mcuVersion;
    Globals::m_Verbose = false;
    Globals::m_ConfigFolderPath = folder;
    w->TabPanel1->setValue(2);
    w->SaveConfigButton->setEnabled(true);
    w->RestoreConfigButton->setEnabled(true);
    return true;
}

}
