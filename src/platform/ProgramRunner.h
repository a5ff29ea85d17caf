#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

// Runs an external program from an argument list, never through a shell.
// Its output text is standard output and standard error together, in the
// order they arrived.
class ProgramRunner : public QObject {
    Q_OBJECT
public:
    enum class Mode { Synchronous, Asynchronous };

    explicit ProgramRunner(QObject* parent = nullptr);
    ~ProgramRunner() override;

    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // Time-out 0: a synchronous run waits until the program has ended.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Bytes of output a run may give, 0 for no limit. A program that goes
    // past them is stopped, and its output ends where the limit was reached.
    void setOutputLimit(qint64 bytes) { m_outputLimit = bytes; }
    // The last run was stopped at its output limit.
    bool OutputLimitReached() const { return m_limitReached; }

    // Synchronous: returns when the program has ended, handling events
    // meanwhile; Result() and ErrorCode() then hold its whole output and
    // exit code.
    // Asynchronous: returns at once; output comes with DataAvailable.
    void Execute(const QString& program, const QStringList& arguments,
                 const QString& workingDirectory = QString());

    bool IsRunning() const;
    // Lets the runner deliver pending output and notice the program's end.
    void Poll();
    // Output not yet taken (asynchronous), or the whole output (synchronous).
    QString ReadAll();
    QString Result() const { return m_result; }
    // Exit code of the last run; -1 when the program could not be started or crashed.
    int ErrorCode() const { return m_exitCode; }
    void Close();

    // Starts a program that lives on by itself: returns at once, and nothing
    // of the program is waited for or read. False when it could not be started.
    static bool StartDetached(const QString& program, const QStringList& arguments);

signals:
    void DataAvailable();

private:
    // Until the program has ended or the time-out has passed, events go on.
    void waitForEnd();
    void collect();
    // Decodes the held bytes of an unfinished last line once the run takes no more output.
    void takeUnfinishedLine();
    void append(const QString& text);

    QProcess* m_process = nullptr;
    Mode m_mode = Mode::Synchronous;
    int m_timeoutMs = 0;
    QString m_result;
    QString m_pending;
    // Output is decoded a whole line at a time: a character split between
    // two reads stays whole, and an invalid byte at the end of a read cannot
    // take the next read's first byte with it.
    QByteArray m_unfinishedLine;
    qint64 m_outputLimit = 0;
    qint64 m_outputBytes = 0;
    bool m_limitReached = false;
    int m_exitCode = 0;
};
