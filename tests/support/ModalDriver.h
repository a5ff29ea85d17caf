#pragma once

// Drives the modal dialogs and pop-up menus that the code under test opens:
// a timer looks for the active modal widget (or pop-up) every 10 ms and hands
// it to the test's action once.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class ModalDriver : public QObject {
public:
    enum Kind { Modal, Popup };

    ModalDriver(Kind kind, std::function<void(QWidget*)> action, int timeoutMs = 5000)
        : m_kind(kind), m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::look);
        m_timer.start(10);
        m_deadline.start();
        m_timeoutMs = timeoutMs;
    }

    bool acted() const { return m_acted; }

private:
    void look()
    {
        QWidget* w = m_kind == Modal ? QApplication::activeModalWidget() : QApplication::activePopupWidget();
        if (w && !m_acted) {
            m_acted = true;
            m_timer.stop();
            m_action(w);
        } else if (m_deadline.elapsed() > m_timeoutMs) {
            m_timer.stop();
        }
    }

    Kind m_kind;
    std::function<void(QWidget*)> m_action;
    QTimer m_timer;
    QElapsedTimer m_deadline;
    int m_timeoutMs = 5000;
    bool m_acted = false;
};

// Answers modal message boxes as they come up, whatever modal window is
// already open beneath them: the first one only, or every one in turn.
// Each box's text is recorded.
class MessageBoxDriver : public QObject {
public:
    enum Count { FirstBox, EveryBox };

    explicit MessageBoxDriver(std::function<void(QMessageBox*)> action, Count count = FirstBox)
        : m_action(std::move(action)), m_count(count)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_answered)
                return;
            m_answered = box;
            if (m_count == FirstBox)
                m_timer.stop();
            m_texts << box->text();
            m_action(box);
        });
        m_timer.start(10);
    }
    QStringList texts() const { return m_texts; }

private:
    std::function<void(QMessageBox*)> m_action;
    Count m_count;
    QTimer m_timer;
    QPointer<QMessageBox> m_answered;
    QStringList m_texts;
};
