#pragma once

class QString;
class QTextEdit;

// The editing that a read-only log offers: a context menu with "Copy",
// "Cut" and "Delete" and the Control keys a, c and x.
namespace LogEditing {

// Pops the menu up at (x, y) of the area's viewport and acts on the choice.
void ContextMenu(QTextEdit* area, int x, int y);
// The key's letter, typed with Control held: "a" selects all, "c" copies
// and "x" cuts the selection, when there is one.
void ShortcutKey(QTextEdit* area, const QString& key);

}
