#pragma once

// The main window with its port on a simulated Q9 in main firmware, for the
// tests of the command tester, the macros and the screen capture.

#include "ModalDriver.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/Globals.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QMenu>
#include <QSerialPort>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include <unistd.h>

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

// What the device heard from the window's port. A marker follows on the same
// line, after the events pending now have run: once the device has heard it,
// it has heard everything the program wrote before. The marker goes straight
// to the port's descriptor, past the port's buffer and signals, and is no
// command, so the device answers nothing. It is left out of what is
// returned; what was heard is forgotten for the next call.
inline QByteArray heard(q9sim::Q9Simulator& sim)
{
    static const QByteArray marker = QByteArrayLiteral("~marker~");
    QCoreApplication::processEvents();
    auto* port = w()->Serial1->findChild<QSerialPort*>();
    if (!port || !port->isOpen() || port->bytesToWrite() > 0)
        return QByteArrayLiteral("<the port is closed or still sending>");
    if (::write(int(port->handle()), marker.constData(), size_t(marker.size())) != marker.size())
        return QByteArrayLiteral("<the marker was not written>");
    if (!sim.waitForReceived(marker, 5000))
        return QByteArrayLiteral("<the device never heard the marker>");
    QByteArray bytes = sim.receivedBytes();
    sim.clearReceived();
    return bytes.remove(bytes.lastIndexOf(marker), marker.size());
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
