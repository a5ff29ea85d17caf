#pragma once

// The main window with its port on a simulated Q9 in main firmware, for the
// tests of the command tester, the macros and the screen capture.

#include "LineMarker.h"
#include "ModalDriver.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/Globals.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <memory>


namespace TesterFixture {

inline Window1* w() { return Window1::instance(); }

// A fresh device on the line; the window's port opened on it.
inline bool connect(std::unique_ptr<q9sim::Q9Simulator>& sim)
{
    sim = std::make_unique<q9sim::Q9Simulator>();
    if (!sim->start())
        return false;
    w()->Serial1->close();
    w()->Serial1->assignName(sim->slavePath());
    return w()->Serial1->open();
}

inline void disconnect(std::unique_ptr<q9sim::Q9Simulator>& sim)
{
    w()->Serial1->close();
    sim.reset();
}

// The page shown as the user would choose it, with the Q9 in its main firmware.
inline void showPage(int page)
{
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    w()->TabPanel1->setValue(page == 0 ? 1 : 0);
    w()->TabPanel1->setValue(page);
}

// What the device heard from the window's port since the last call.
inline QByteArray heard(q9sim::Q9Simulator& sim)
{
    const QByteArray bytes = LineMarker::heardUpToNow(sim, w()->Serial1);
    sim.clearReceived();
    return bytes;
}

// The colour of the character at position in a text area.
inline QColor colourAt(QTextEdit* area, int position)
{
    QTextCursor cursor(area->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

using ::offeredMenu;

}
