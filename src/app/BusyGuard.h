#pragma once

#include <QString>

#include <functional>

// The program's one mark for a long exchange that must not be interrupted:
// a download, a configuration transfer, a firmware load, a screen capture,
// and the main window's start-up with its device check.
// While it is set, nothing else that talks to the Q9 or the server starts,
// and quitting waits until the task has ended.
namespace BusyGuard {

// Marks the program busy with task ("the firmware download"); false, and
// nothing marked, when another task runs already.
bool Begin(const QString& task);
// Ends the task; runs what waited for it (a quit, a close).
void End();

bool IsBusy();
// The running task's name; empty when idle.
QString Task();

// Runs action now when idle, else once the running task has ended.
void WhenIdle(std::function<void()> action);

// Begin in the constructor, End in the destructor when Begin succeeded.
class Scope {
public:
    explicit Scope(const QString& task) : m_acquired(Begin(task)) {}
    ~Scope()
    {
        if (m_acquired)
            End();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool acquired() const { return m_acquired; }

private:
    bool m_acquired;
};

}
