#pragma once

// Drives the modal dialogs and pop-up menus that the code under test opens:
// a timer looks for the active modal widget (or pop-up) every 10 ms and hands
// it to the test's action once.

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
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

// Pops up a context menu by running popUp, records its entries as "Copy+"
// (enabled) or "Cut-" (disabled) and clicks the one named choose when it is
// enabled; otherwise the menu is dismissed. popUp returns whether the click
// was consumed; "not consumed" is recorded when it was not.
template <typename PopUp>
QStringList offeredMenu(const QString& choose, PopUp popUp)
{
    QStringList offered;
    ModalDriver driver(ModalDriver::Popup, [&offered, choose](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        QAction* pick = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                offered << QStringLiteral("-");
                continue;
            }
            offered << a->text() + (a->isEnabled() ? "+" : "-");
            if (a->text() == choose)
                pick = a;
        }
        if (pick && pick->isEnabled())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
        else
            menu->close();
    });
    if (!popUp())
        offered << QStringLiteral("not consumed");
    return offered;
}
