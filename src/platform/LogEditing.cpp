/*
 * Copies, cuts and deletes a text area's selection, from a popup menu or from letter keys. Both
 * ways share copySelection() and edit through the area's text cursor; without a selection they
 * change nothing, except that "a" makes one.
 */
#include "platform/LogEditing.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

namespace {
void copySelection(const QTextCursor& cursor)
{
    // selectedText() separates paragraphs with U+2029, which has to become a newline for the lines
    // to paste as plain text.
    QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}
}

namespace LogEditing {

void ContextMenu(QTextEdit* area, int x, int y)
{
    QMenu menu(area);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    const bool selected = area->textCursor().hasSelection();
    for (QAction* a : {copy, cut, remove})
        a->setEnabled(selected);
    QAction* chosen = menu.exec(area->viewport()->mapToGlobal(QPoint(x, y)));
    // exec() handles events while the menu is open, so the selection is read again here.
    QTextCursor cursor = area->textCursor();
    if (!cursor.hasSelection())
        return;
    if (chosen == copy || chosen == cut)
        copySelection(cursor);
    if (chosen == cut || chosen == remove) {
        cursor.removeSelectedText();
        area->setTextCursor(cursor);
    }
}

void ShortcutKey(QTextEdit* area, const QString& key)
{
    const QString k = key.toLower();
    if (k == u"a") {
        area->selectAll();
        return;
    }
    QTextCursor cursor = area->textCursor();
    if (!cursor.hasSelection())
        return;
    if (k == u"c" || k == u"x")
        copySelection(cursor);
    if (k == u"x") {
        cursor.removeSelectedText();
        area->setTextCursor(cursor);
    }
}

}
