/*
 * Writes a sent command into the terminal and then recolours it. Insert has to run before Colour,
 * which finds the text by counting backwards from the insertion point that Insert leaves.
 */
#include "tester/TerminalEcho.h"

#include "platform/TextArea.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {
const QColor kEchoColour(0x08, 0x00, 0x08);
}

namespace TerminalEcho {

void Insert(QTextEdit* terminal, const QString& echo)
{
    QTextCursor cursor = terminal->textCursor();
    cursor.insertText(echo);
    // textCursor() hands out a copy, so the moved position has to be set back for Colour to start
    // from it.
    terminal->setTextCursor(cursor);
}

void Colour(QTextEdit* terminal, int count)
{
    QTextCursor coloured = terminal->textCursor();
    const int end = coloured.position();
    coloured.setPosition(qMax(0, end - count));
    coloured.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(kEchoColour);
    coloured.mergeCharFormat(format);
}

}
