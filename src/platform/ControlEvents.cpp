/*
 * Turns a widget's key, mouse and focus events into plain handler calls through event filters.
 * While a key handler runs, g_keyBeingHandled points to its event, so that MenuShortcutKeyHeld can
 * answer from that key instead of the live keyboard.
 */
#include "platform/ControlEvents.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {
class Filter : public QObject {
public:
    // The parent owns the filter, so it is deleted together with the control.
    Filter(QObject* parent, QEvent::Type type, std::function<bool(QEvent*)> handler)
        : QObject(parent), m_type(type), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type is tested first: the handlers cast the event without checking it.
        return event->type() == m_type && m_handler(event);
    }

private:
    QEvent::Type m_type;
    std::function<bool(QEvent*)> m_handler;
};

const QKeyEvent* g_keyBeingHandled = nullptr;

// Mouse events of a scrolling text area arrive at its viewport.
QWidget* mouseTarget(QWidget* control)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        return area->viewport();
    return control;
}
}

namespace ControlEvents {

void onKeyDown(QWidget* control, std::function<bool(QKeyEvent*)> handler)
{
    control->installEventFilter(new Filter(control, QEvent::KeyPress, [handler](QEvent* e) {
        // A handler may run an event loop in which another key arrives, so the outer event is put
        // back rather than null.
        const QKeyEvent* outer = g_keyBeingHandled;
        g_keyBeingHandled = static_cast<QKeyEvent*>(e);
        const bool handled = handler(static_cast<QKeyEvent*>(e));
        g_keyBeingHandled = outer;
        return handled;
    }));
}

void onMouseDown(QWidget* control, std::function<bool(QMouseEvent*)> handler)
{
    QWidget* target = mouseTarget(control);
    // The filter sits on the viewport but belongs to the control.
    target->installEventFilter(new Filter(control, QEvent::MouseButtonPress, [handler](QEvent* e) {
        return handler(static_cast<QMouseEvent*>(e));
    }));
}

void onLostFocus(QWidget* control, std::function<void()> handler)
{
    control->installEventFilter(new Filter(control, QEvent::FocusOut, [handler](QEvent*) {
        handler();
        // The control must still see the focus change itself.
        return false;
    }));
}

bool shortcutModifierHeld(const QKeyEvent* event)
{
    return event->modifiers() & Qt::ControlModifier;
}

bool MenuShortcutKeyHeld()
{
    if (g_keyBeingHandled)
        return shortcutModifierHeld(g_keyBeingHandled);
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

QString keyText(const QKeyEvent* event)
{
    const int key = event->key();
    // Control with C gives "c", whatever the Shift state.
    if (shortcutModifierHeld(event) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    return event->text();
}

bool isContextualClick(const QMouseEvent* event)
{
    return event->button() == Qt::RightButton;
}

}
