#pragma once

class QString;
class QTextEdit;

// How a sent command shows in the terminal, for typed commands and macros alike.
namespace TerminalEcho {

// Replaces the selection (or inserts at the insertion point) with the echo;
// the insertion point then stands right after it.
void Insert(QTextEdit* terminal, const QString& echo);
// Gives the echo colour to the count characters before the insertion point.
void Colour(QTextEdit* terminal, int count);

}
