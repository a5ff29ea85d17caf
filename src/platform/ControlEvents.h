#pragma once

#include <QString>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

// Binds a control's KeyDown, MouseDown and LostFocus events to a handler.
// KeyDown and MouseDown run before the control sees the event; returning
// true consumes it.
namespace ControlEvents {

// The key as text: the typed character, or for keys without one an empty text.
void onKeyDown(QWidget* control, std::function<bool(QKeyEvent*)> handler);
void onMouseDown(QWidget* control, std::function<bool(QMouseEvent*)> handler);
void onLostFocus(QWidget* control, std::function<void()> handler);

// The menu-shortcut modifier (Control on Linux) is held: as the key being
// handled says, or else as the keyboard says now.
bool shortcutModifierHeld(const QKeyEvent* event);
bool MenuShortcutKeyHeld();
// The key's text as a KeyDown handler wants it: with the shortcut modifier
// held the event's text is a control code, so a letter key gives its letter.
QString keyText(const QKeyEvent* event);
// A contextual click: the right mouse button on Linux.
bool isContextualClick(const QMouseEvent* event);

}
