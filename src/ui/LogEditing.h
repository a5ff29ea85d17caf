#pragma once

#include <functional>

class QPoint;
class QString;
class QTextEdit;

// The editing that the program's read-only logs offer: with the
// menu-shortcut key and some text selected, "a" selects all, "c" copies and
// "x" cuts; a contextual click shows "Copy", "Cut" and "Delete", enabled
// only while text is selected.
namespace LogEditing {

// Puts the selection on the clipboard, with plain line ends.
void CopySelection(const QTextEdit* log);
// Copies the selection, then removes it from the log.
void CutSelection(QTextEdit* log);
// The letter typed with the menu-shortcut key held: "a" selects all, "c"
// copies and "x" cuts the selection, when there is one.
void ShortcutKey(QTextEdit* log, const QString& key);
// Pops up "Copy", "Cut" and "Delete" at a point of the log's viewport,
// enabled only while something is selected, and does what is chosen.
void ContextMenu(QTextEdit* log, const QPoint& at);

// Always false: the key goes on to the log's own handling.
bool KeyDown(QTextEdit* log, const QString& key);
// True after a contextual click, whose menu it shows and carries out.
bool MouseDown(QTextEdit* log, int x, int y, bool contextualClick);

// Routes the log's key and mouse presses to the handlers; with the shortcut
// key held the key is given as its letter, not as a control code.
void Bind(QTextEdit* log, std::function<bool(const QString& key)> keyDown,
          std::function<bool(int x, int y, bool contextualClick)> mouseDown);

}
