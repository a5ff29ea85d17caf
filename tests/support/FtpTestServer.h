#pragma once

// Runs tests/support/ftp_firmware_server.py (Debian's pyftpdlib under
// /usr/bin/python3) on 127.0.0.1 for one test and reads what it reports.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

class FtpTestServer {
public:
    ~FtpTestServer() { stop(); }

    // Serves root (which holds Q9/firmware) with the script's options.
    bool start(const QString& root, const QStringList& options = {})
    {
        stop();
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(Q9_FTP_SERVER_SCRIPT), QStringLiteral("--root"), root}
                               + options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (m_port == 0 && waited.elapsed() < 10000) {
            m_process.waitForReadyRead(100);
            readLines();
        }
        return m_port != 0;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        m_port = 0;
        m_lines.clear();
    }

    int port() const { return m_port; }
    QString address() const { return QStringLiteral("ftp://127.0.0.1:%1").arg(m_port); }

    // Lines "CONNECT", "NLST <path>", "RETR <path>" so far.
    QStringList requests()
    {
        m_process.waitForReadyRead(0);
        readLines();
        return m_lines;
    }
    // What the server was asked to send, in order: bare names for files of
    // /Q9/firmware/, whole paths for anything else.
    QStringList retrieved()
    {
        const QString folder = QStringLiteral("/Q9/firmware/");
        QStringList names;
        for (const QString& line : requests()) {
            if (!line.startsWith(QLatin1String("RETR ")))
                continue;
            const QString path = line.mid(5);
            const QString name = path.mid(folder.size());
            names << (path.startsWith(folder) && !name.contains(u'/') ? name : path);
        }
        return names;
    }
    int connections() { return int(requests().count(QStringLiteral("CONNECT"))); }

private:
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("PORT ")))
                m_port = line.mid(5).toInt();
            else
                m_lines << line;
        }
    }

    QProcess m_process;
    int m_port = 0;
    QStringList m_lines;
};
