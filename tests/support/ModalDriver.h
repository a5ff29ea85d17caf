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

#include "PendingEvents.h"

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

// The texts of the message boxes an action brings up. Boxes run modally come
// and are closed while the action runs; those it leaves to its pending
// events come once they have run; a box merely shown is closed too.
inline QStringList messageBoxesDuring(const std::function<void()>& action)
{
    MessageBoxDriver modal([](QMessageBox* box) { box->close(); }, MessageBoxDriver::EveryBox);
    action();
    runPendingEvents();
    QStringList seen = modal.texts();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible()) {
            seen << box->text();
            box->close();
        }
    }
    return seen;
}

// A menu's entries as "Copy+" (enabled) or "Cut-" (disabled), "-" for a separator.
inline QStringList menuEntries(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "+" : "-"));
    return entries;
}

// Clicks the menu's entry named text when it is there and enabled; otherwise
// dismisses the menu.
inline void chooseOrDismiss(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->text() == text && a->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    }
    menu->close();
}

// Records every pop-up menu that comes up, whether run modally or only
// popped up, as menuEntries() gives them. In the first menu it chooses the
// entry named choose; every later menu is dismissed.
class MenuRecorder : public QObject {
public:
    explicit MenuRecorder(const QString& choose = QString()) : m_choose(choose)
    {
        connect(&m_timer, &QTimer::timeout, this, &MenuRecorder::look);
        m_timer.start(10);
    }
    QList<QStringList> menus() const { return m_menus; }

private:
    void look()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu == m_seen)
            return;
        m_seen = menu;
        m_menus << menuEntries(menu);
        chooseOrDismiss(menu, m_menus.size() == 1 ? m_choose : QString());
    }

    QString m_choose;
    QTimer m_timer;
    QPointer<QMenu> m_seen;
    QList<QStringList> m_menus;
};

// Pops up a context menu by running popUp, records its entries as
// menuEntries() gives them and chooses the one named choose when it is
// enabled; otherwise the menu is dismissed. popUp returns whether the click
// was consumed; "not consumed" is recorded when it was not.
template <typename PopUp>
QStringList offeredMenu(const QString& choose, PopUp popUp)
{
    QStringList offered;
    ModalDriver driver(ModalDriver::Popup, [&offered, choose](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        offered = menuEntries(menu);
        chooseOrDismiss(menu, choose);
    });
    if (!popUp())
        offered << QStringLiteral("not consumed");
    return offered;
}
