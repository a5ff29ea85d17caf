#include "platform/ProgramRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

namespace {
// QString::fromUtf8 drops a byte order mark at the start of what it is
// given, so a mark at the start of a read would vanish while one in the
// middle stays: it is kept wherever the reads fall.
QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
}

ProgramRunner::ProgramRunner(QObject* parent) : QObject(parent) {}

ProgramRunner::~ProgramRunner() { Close(); }

void ProgramRunner::Execute(const QString& program, const QStringList& arguments,
                            const QString& workingDirectory)
{
    // Must come before the resets: ending an old run can still deliver its last output and exit
    // code into these fields.
    Close();
    m_result.clear();
    m_pending.clear();
    m_unfinishedLine.clear();
    m_outputBytes = 0;
    m_limitReached = false;
    m_exitCode = 0;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    if (!workingDirectory.isEmpty())
        m_process->setWorkingDirectory(workingDirectory);

    if (m_mode == Mode::Synchronous) {
        m_process->start();
        if (!m_process->waitForStarted(-1)) {
            m_exitCode = -1;
            m_result = m_process->errorString();
            return;
        }
        // A program that reads its input sees the end of it instead of waiting.
        m_process->closeWriteChannel();
        waitForEnd();
        if (!m_process) {
            // Closed from an event handled while it ran.
            takeUnfinishedLine();
            m_exitCode = -1;
            return;
        }
        // kill() does not wait, so the process gets up to a second to end.
        if (m_limitReached)
            m_process->waitForFinished(1000);
        collect();
        // Also after a time-out: the caller's run is over.
        takeUnfinishedLine();
        // A crash or a process still running after a time-out counts as -1.
        m_exitCode = (m_process->exitStatus() == QProcess::NormalExit && m_process->state() == QProcess::NotRunning)
                         ? m_process->exitCode() : -1;
        return;
    }

    connect(m_process, &QProcess::readyRead, this, [this] {
        collect();
        emit DataAvailable();
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        collect();
        takeUnfinishedLine();
        m_exitCode = status == QProcess::NormalExit ? code : -1;
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            m_exitCode = -1;
    });
    m_process->start();
    m_process->closeWriteChannel();
}

void ProgramRunner::waitForEnd()
{
    // A server can keep curl waiting for tens of seconds: the windows paint
    // and answer meanwhile, and the caller's busy mark keeps other tasks out.
    QEventLoop waiting;
    connect(m_process, &QProcess::finished, &waiting, &QEventLoop::quit);
    connect(m_process, &QObject::destroyed, &waiting, &QEventLoop::quit);
    // The output is read as it comes, so that a limit can stop the run.
    connect(m_process, &QProcess::readyRead, &waiting, [this, &waiting] {
        collect();
        if (m_limitReached)
            waiting.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
    if (m_timeoutMs > 0)
        limit.start(m_timeoutMs);
    // If the process has already ended, its finished signal is past and would not end the loop.
    if (m_process->state() != QProcess::NotRunning)
        waiting.exec();
}

void ProgramRunner::collect()
{
    if (!m_process)
        return;
    if (m_limitReached)
        return;
    QByteArray bytes = m_process->readAll();
    if (m_outputLimit > 0 && m_outputBytes + bytes.size() > m_outputLimit) {
        bytes.truncate(m_outputLimit - m_outputBytes);
        m_limitReached = true;
        m_process->kill();
    }
    m_outputBytes += bytes.size();
    const qsizetype lastLineEnd = bytes.lastIndexOf('\n');
    if (lastLineEnd < 0) {
        m_unfinishedLine += bytes;
    } else {
        m_unfinishedLine += QByteArrayView(bytes).first(lastLineEnd + 1);
        append(decodeUtf8(m_unfinishedLine));
        m_unfinishedLine = bytes.sliced(lastLineEnd + 1);
    }
    if (m_limitReached)
        takeUnfinishedLine();
}

void ProgramRunner::takeUnfinishedLine()
{
    if (m_unfinishedLine.isEmpty())
        return;
    append(decodeUtf8(m_unfinishedLine));
    m_unfinishedLine.clear();
}

void ProgramRunner::append(const QString& text)
{
    m_result += text;
    m_pending += text;
}

bool ProgramRunner::IsRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void ProgramRunner::Poll()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->waitForReadyRead(0);
    QCoreApplication::processEvents();
}

QString ProgramRunner::ReadAll()
{
    if (m_mode == Mode::Synchronous)
        return m_result;
    QString text;
    // The swap empties the pending text, so each call returns only what came since the last one.
    text.swap(m_pending);
    return text;
}

void ProgramRunner::Close()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    // Late signals of this process must not touch the next run's state. Deletion is deferred
    // because Close() may be called from one of the process's own signals.
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
}

bool ProgramRunner::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}
