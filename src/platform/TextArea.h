#pragma once

class QTextEdit;
class QString;

// Line-based scrolling and appending for the program's multi-line text areas.
namespace TextArea {

// Number of the line that holds a character position (0 = first line).
int LineNumAtCharPos(const QTextEdit* area, int position);
// Makes a line the first one shown, as far as the text allows;
// a line before the first shows the text from its start.
void SetScrollPosition(QTextEdit* area, int line);
// Appends text as it is, at the end, whatever the selection.
void AppendText(QTextEdit* area, const QString& text);
// Length of the whole text in characters.
int TextLength(const QTextEdit* area);
// Scrolls so that the line with the end of the text is the first shown.
void ScrollToEnd(QTextEdit* area);
// Puts the insertion point at the end of the text.
void MoveCaretToEnd(QTextEdit* area);

}
