#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSerialPort;

// The program's serial port: a thin layer over QSerialPort with the operations
// the device exchanges need. Reads never wait; every read first lets arrived
// data into the buffer, so polling loops on the GUI thread see answers without
// returning to the event loop. A port that vanishes is closed on its first
// read or resource error; afterwards reads are empty and writes fail.
class SerialPort : public QObject {
    Q_OBJECT
public:
    struct PortEntry {
        QString name;       // what the port list shows
        QString location;   // what is opened
    };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The system's serial ports, followed by any entries added for tests
    // (pseudo-terminals are never listed by the system).
    static QList<PortEntry> systemPorts();
    static void addExtraPort(const QString& name, const QString& location);
    static void clearExtraPorts();

    // Chooses the port; takes effect at the next open.
    bool assignIndex(int index);          // row of systemPorts()
    void assignName(const QString& name); // a listed name or a device path
    QString portName() const;

    bool open();
    void close();
    bool isOpen() const;

    // 38400, 19200, 9600 or 4800; framing stays 8N1 without handshake.
    bool setBaudRate(int rate);
    int baudRate() const;

    void clearRequestToSend();

    // Discards everything buffered in both directions.
    void reset();
    // Sends what is pending and discards whatever arrived unread.
    void flush();

    // Writes are on the wire when the call returns; false when they are not.
    bool write(const QString& text);
    bool writeBytes(const QByteArray& bytes);

    QByteArray readAllBytes();
    // Decoded as UTF-8; a character whose bytes are still arriving waits for
    // the next read.
    QString readAll();
    QString read(int count);      // up to count whole characters
    QByteArray lookAhead();       // what has arrived, left in the buffer
    qint64 bytesAvailable();
    // Waits up to ms milliseconds of real time for data to arrive; returns at
    // once when some are there already. True when data are there.
    bool waitForData(int ms);
    // The same, but waits for bytes beyond those already there.
    bool waitForMoreData(int ms);

signals:
    // Data arrived; raised from the event loop, never inside a read.
    void DataAvailable();

private:
    void pull();
    void onError(int error);
    bool hungUp() const;

    QSerialPort* m_port;
    int m_baudRate = 38400;
    bool m_closing = false;
};
