// The Port page: the list of the system's serial ports, the typed port and
// "Refresh Port List". Choosing a port never probes the device.
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/SerialPort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>

namespace {
constexpr int kPortMenuHeight = 30;

void unableToOpen(QWidget* parent, const QString& name)
{
    QMessageBox::warning(parent, QString(), QStringLiteral("Unable to open serial port ") + name);
}
}

void Window1::SerialPortMenu_Open()
{
    QRect r = m_layout->windowRect(SerialPortMenu);
    r.setHeight(kPortMenuHeight);
    m_layout->setWindowRect(SerialPortMenu, r);
}

void Window1::SerialPortMenu_Change()
{
    // A transfer or start-up's check holds Serial1: closing or reassigning
    // it would cut that off.
    if (RefuseWhileBusy()) {
        const QSignalBlocker quiet(SerialPortMenu);
        SerialPortMenu->setCurrentIndex(m_portMenuRow);
        return;
    }
    if (mStartup) {
        m_portMenuRow = SerialPortMenu->currentIndex();
        return;
    }
    m_portMenuRow = SerialPortMenu->currentIndex();
    if (Globals::m_PortCheck) {
        PortCheck->setChecked(false);
        Globals::m_PortCheck = false;
    }
    m_Port = SerialPortMenu->currentIndex();
    if (m_Port < 0)
        return;
    // The row index is applied to the system's list as it is now.
    const QList<SerialPort::PortEntry> ports = SerialPort::systemPorts();
    m_PortName = m_Port < ports.size() ? ports[int(m_Port)].name : SerialPortMenu->currentText();
    Serial1->close();
    const bool opened = Serial1->assignIndex(int(m_Port)) && Serial1->open();
    if (opened)
        PortCheck->setChecked(false);
    else
        unableToOpen(this, m_PortName);
}

void Window1::SerialPortMenu_Close()
{
    m_Port = SerialPortMenu->currentIndex();
}

void Window1::PortCheck_Open() { PortCheck->setVisible(true); }

void Window1::PortField_Open() { PortField->setVisible(true); }

// Opens the port named in the typed-port field; an empty field changes nothing.
static void openTypedPort(Window1* w)
{
    const QString name = w->PortField->text();
    if (name.isEmpty())
        return;
    w->Serial1->close();
    w->Serial1->assignName(name);
    if (!w->Serial1->open())
        unableToOpen(w, name);
}

void Window1::PortCheck_Action()
{
    if (RefuseWhileBusy()) {
        const QSignalBlocker quiet(PortCheck);
        PortCheck->setChecked(!PortCheck->isChecked());
        return;
    }
    Globals::m_PortCheck = PortCheck->isChecked();
    if (PortCheck->isChecked() && !mStartup)
        openTypedPort(this);
    else
        Serial1->close();
}

void Window1::PortField_TextChange()
{
    // Refused edits leave the field as it was, so leaving it acts on nothing.
    if (PortField->text() != Globals::m_PortField && RefuseWhileBusy()) {
        const QSignalBlocker quiet(PortField);
        PortField->setText(Globals::m_PortField);
        return;
    }
    Globals::m_PortField = PortField->text();
    bPortFieldChange = true;
}

void Window1::PortField_LostFocus()
{
    if (!bPortFieldChange)
        return;
    // The mark stays: the first leave after the transfer acts on the edit.
    if (RefuseWhileBusy())
        return;
    if (PortCheck->isChecked() && !mStartup) {
        // An empty field keeps the mark, so the next edit is still acted on.
        if (PortField->text().isEmpty())
            return;
        openTypedPort(this);
    } else {
        Serial1->close();
    }
    bPortFieldChange = false;
}

void Window1::RefreshPortButton_Action()
{
    if (RefuseWhileBusy())
        return;
    mStartup = true;
    SerialPortMenu->clear();
    for (const SerialPort::PortEntry& port : SerialPort::systemPorts())
        SerialPortMenu->addItem(port.name, port.location);
    // Adding the first row selects it; nothing is chosen until the index is.
    SerialPortMenu->setCurrentIndex(-1);
    mStartup = false;
    // The index is reused, not the name; one with no row chooses nothing.
    if (m_Port >= 0 && m_Port < SerialPortMenu->count())
        SerialPortMenu->setCurrentIndex(int(m_Port));
}
