#pragma once

// What every benchmark does before it starts: settings and folders in a
// home of their own, and a simulated Q9 pacing its line like a real one.

#include "Q9Simulator.h"

#include <QByteArray>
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
