#pragma once

// What every benchmark does before it starts: settings and folders in a
// home of their own, and a simulated Q9 pacing its line like a real one.

#include "FileDialogChoice.h"
#include "Q9Simulator.h"

#include "app/Globals.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

// Before the application object exists.
inline void useOwnHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline bool startPacedSimulator(q9sim::Q9Simulator& sim, int rate)
{
    if (!sim.start()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return false;
    }
    sim.setRate(rate);
    sim.setLinePacing(true);
    return true;
}

// The main window's port on the simulator at rate, a Q9 running its main
// firmware, and the configuration files in home: what the configuration
// save and restore need before their buttons are pressed.
inline bool prepareConfigTransfer(const q9sim::Q9Simulator& sim, int rate, const QTemporaryDir& home)
{
    Window1* main = Window1::instance();
    main->Serial1->assignName(sim.slavePath());
    if (!main->Serial1->open() || !main->Serial1->setBaudRate(rate)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.slavePath()));
        return false;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_strMcuVersion = QStringLiteral("01.36");
    Globals::m_ConfigFolderPath = home.path();
    return true;
}

// Chooses path in the next file dialog and starts clock as it does: the
// time a user spends in the dialog is not the transfer's.
class TimedFileChoice : public NextFileDialogChoice {
public:
    TimedFileChoice(const QString& path, QElapsedTimer& clock)
        : NextFileDialogChoice(path, [&clock] { clock.start(); })
    {
    }
};

// The time the line needs for characters at rate, 10 bit times each.
inline double lineSeconds(double characters, int rate)
{
    constexpr int kBitsPerCharacter = 10;
    return characters * kBitsPerCharacter / rate;
}
