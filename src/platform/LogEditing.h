#pragma once

class QPoint;
class QTextEdit;

// The editing that the program's read-only logs offer: copy, cut and delete
// of the selection, from the keyboard or a contextual menu.
namespace LogEditing {

// Puts the selection on the clipboard, with plain line ends.
void CopySelection(const QTextEdit* log);
// Copies the selection, then removes it from the log.
void CutSelection(QTextEdit* log);
// Pops up "Copy", "Cut" and "Delete" at a point of the log's viewport,
// enabled only while something is selected, and does what is chosen.
void ContextMenu(QTextEdit* log, const QPoint& at);

}
