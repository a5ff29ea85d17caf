#pragma once

// Puts a simulated Q9 on the port list as "/dev/ttyUSB0" and chooses that
// row, as a user would; true when the port is open.

#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QString>

inline bool attachQ9AsTtyUSB0(Window1* w, const QString& slavePath)
{
    SerialPort::clearExtraPorts();
    SerialPort::addExtraPort(QStringLiteral("/dev/ttyUSB0"), slavePath);
    w->PortCheck->setChecked(false);
    // No row chosen: the rebuilt list opens none of the machine's own ports.
    w->m_Port = -1;
    w->RefreshPortButton_Action();
    w->SerialPortMenu->setCurrentIndex(w->SerialPortMenu->findText(QStringLiteral("/dev/ttyUSB0")));
    return w->Serial1->isOpen();
}
