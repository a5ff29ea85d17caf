/*
 * Scrolls and extends a text edit by lines, where a line is a text block, not a wrapped row.
 * ScrollToEnd chains the others: the text length gives a position, the position a line number, and
 * the line a scroll value.
 */
#include "platform/TextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace TextArea {

int LineNumAtCharPos(const QTextEdit* area, int position)
{
    const QTextBlock block = area->document()->findBlock(position);
    // A position that finds no block counts as the last line.
    return block.isValid() ? block.blockNumber() : area->document()->blockCount() - 1;
}

void SetScrollPosition(QTextEdit* area, int line)
{
    QScrollBar* bar = area->verticalScrollBar();
    if (line <= 0) {
        bar->setValue(0);
        return;
    }
    QTextDocument* doc = area->document();
    // Laying the text out now brings the scroll range up to date.
    doc->documentLayout()->documentSize();
    const QTextBlock block = doc->findBlockByNumber(qMin(line, doc->blockCount() - 1));
    const int y = int(doc->documentLayout()->blockBoundingRect(block).top());
    // The range ends one view short of the text: at 1000 pixels in a view of 300, a line at 900
    // stops near 700.
    bar->setValue(qMin(y, bar->maximum()));
}

void AppendText(QTextEdit* area, const QString& text)
{
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

int TextLength(const QTextEdit* area)
{
    // The document counts a closing paragraph separator of its own.
    return area->document()->characterCount() - 1;
}

void ScrollToEnd(QTextEdit* area)
{
    SetScrollPosition(area, LineNumAtCharPos(area, TextLength(area)));
}

void MoveCaretToEnd(QTextEdit* area)
{
    QTextCursor cursor = area->textCursor();
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
}

}
