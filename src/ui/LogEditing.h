#pragma once

#include <functional>

class QString;
class QTextEdit;

// The editing that the program's read-only logs offer: with the
// menu-shortcut key and some text selected, "a" selects all, "c" copies and
// "x" cuts; a contextual click shows "Copy", "Cut" and "Delete", enabled
// only while text is selected.
namespace LogEditing {

// Always false: the key goes on to the log's own handling.
bool KeyDown(QTextEdit* log, const QString& key);
// True after a contextual click, whose menu it shows and carries out.
bool MouseDown(QTextEdit* log, int x, int y, bool contextualClick);

// Routes the log's key and mouse presses to the handlers; with the shortcut
// key held the key is given as its letter, not as a control code.
void Bind(QTextEdit* log, std::function<bool(const QString& key)> keyDown,
          std::function<bool(int x, int y, bool contextualClick)> mouseDown);

}
