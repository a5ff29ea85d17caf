#pragma once

// Watches the load windows that a test's send button opens: keeps what each
// one's log showed (the loaders clear it at every item), presses its button
// once the sequence has ended with the window left open, and can press
// "Cancel" when the test says.

#include "loaders/LoadWindow.h"

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <utility>

#include <functional>

class LoadWindowWatcher : public QObject {
public:
    LoadWindowWatcher()
    {
        // Every pass of any event loop: the window is found before its load starts.
        connect(&m_timer, &QTimer::timeout, this, &LoadWindowWatcher::look);
        m_timer.start(0);
    }
    // A failed check says why: what the load showed.
    ~LoadWindowWatcher() override
    {
        if (QTest::currentTestFailed())
            qInfo().noquote() << "The load windows showed:\n" + lines().join(u'\n');
    }

    // Called while the load runs; the first time it returns true "Cancel" is pressed.
    void cancelWhen(std::function<bool()> condition) { m_cancelWhen = std::move(condition); }
    // Runs action once, while the load runs, the first time condition is true.
    void duringLoad(std::function<bool()> condition, std::function<void()> action)
    {
        m_duringCondition = std::move(condition);
        m_duringAction = std::move(action);
    }

    // Every text the logs showed, item by item, as lines.
    QStringList lines() const
    {
        QStringList all;
        for (const QString& text : m_history + QStringList{m_current})
            all += text.split(u'\n', Qt::SkipEmptyParts);
        return all;
    }
    // The window stayed open at the end (verbose mode or a failure).
    bool leftOpen() const { return m_leftOpen; }
    int windows() const { return m_windows; }
    bool cancelPressed() const { return m_cancelPressed; }
    // The action given to duringLoad() has run.
    bool duringLoadRan() const { return m_duringActionRan; }
    // The window was left open with a full progress bar.
    bool barFull() const { return m_barFull; }

private:
    void look()
    {
        LoadWindow* window = LoadWindow::existing();
        if (window == m_closedByUs)
            return;
        if (window && window != m_window) {
            m_window = window;
            ++m_windows;
            commit();
            connect(window->ActivityLog, &QTextEdit::textChanged, this, [this] {
                const QString text = m_window->ActivityLog->toPlainText();
                if (text.isEmpty())
                    commit();
                else
                    m_current = text;
            });
            // "Cancel" is pressed as a block's progress shows, where the loaders
            // look for it between blocks. Pressed from a timer it could land in
            // a block's own event processing instead, and an SVGA or FPGA load
            // then gives that block up without asking: a matter of timing.
            connect(window->ProgressBar1, &QProgressBar::valueChanged, this, &LoadWindowWatcher::pressCancelIfDue);
        }
        if (!m_window)
            return;
        if (m_duringAction && m_window->CloseIt->text() == "Cancel" && m_duringCondition()) {
            std::function<void()> action = std::exchange(m_duringAction, nullptr);
            action();
            m_duringActionRan = true;
        }
        if (m_current.contains("Click \"Close\" to close this window") && m_window->CloseIt->text() == "Close") {
            m_leftOpen = true;
            m_barFull = m_window->ProgressBar1->value() == m_window->ProgressBar1->maximum();
            m_closedByUs = m_window;
            m_window->CloseIt->click();
        }
    }
    void pressCancelIfDue()
    {
        if (m_window && m_cancelWhen && !m_cancelPressed && m_window->CloseIt->text() == "Cancel" && m_cancelWhen()) {
            m_cancelPressed = true;
            m_window->CloseIt->click();
        }
    }
    void commit()
    {
        if (!m_current.isEmpty())
            m_history << m_current;
        m_current.clear();
    }

    QTimer m_timer;
    QPointer<LoadWindow> m_window;
    QStringList m_history;
    QString m_current;
    std::function<bool()> m_cancelWhen;
    std::function<bool()> m_duringCondition;
    std::function<void()> m_duringAction;
    bool m_cancelPressed = false;
    bool m_duringActionRan = false;
    bool m_leftOpen = false;
    int m_windows = 0;
    bool m_barFull = false;
    QPointer<LoadWindow> m_closedByUs;
};
