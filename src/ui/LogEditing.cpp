/*
 * Carries out select-all, copy, cut and delete on a text log and connects the log's input to
 * handlers. Bind reduces key and mouse events to plain values and passes them to the two functions
 * its caller supplies, which can lead back to ShortcutKey and ContextMenu here. The editing works
 * on the log's current selection, read afresh through textCursor() at each step.
 */
#include "ui/LogEditing.h"

#include "platform/ControlEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

namespace LogEditing {

// Does not test for a selection itself; without one it would put empty text on the clipboard. The
// callers here check first or disable the menu entry.
void CopySelection(const QTextEdit* log)
{
    // Qt separates the paragraphs of selected text with U+2029 instead of a line feed, so other
    // programs would not see ordinary line ends without the replacement.
    QApplication::clipboard()->setText(log->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}

void CutSelection(QTextEdit* log)
{
    // Has to come before the removal, after which there is no selected text left to copy.
    CopySelection(log);
    QTextCursor cursor = log->textCursor();
    cursor.removeSelectedText();
}

void ShortcutKey(QTextEdit* log, const QString& key)
{
    const QString k = key.toLower();
    if (k == u"a")
        log->selectAll();
    else if (k == u"c" && log->textCursor().hasSelection())
        CopySelection(log);
    else if (k == u"x" && log->textCursor().hasSelection())
        CutSelection(log);
}

void ContextMenu(QTextEdit* log, const QPoint& at)
{
    QMenu menu(log);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    const bool selected = log->textCursor().hasSelection();
    for (QAction* a : {copy, cut, remove})
        a->setEnabled(selected);
    // Blocks until the menu closes and gives null when it is dismissed; no branch below matches
    // then and the log stays as it was.
    QAction* chosen = menu.exec(log->viewport()->mapToGlobal(at));
    // The text change puts the insertion point at the end.
    if (chosen == copy) {
        CopySelection(log);
    } else if (chosen == cut) {
        CutSelection(log);
    } else if (chosen == remove) {
        QTextCursor cursor = log->textCursor();
        cursor.removeSelectedText();
    }
}

bool KeyDown(QTextEdit* log, const QString& key)
{
    if (!ControlEvents::MenuShortcutKeyHeld())
        return false;
    QTextCursor cursor = log->textCursor();
    // Covers all three letters, so here even "a" does nothing without a selection, whereas
    // ShortcutKey selects all regardless.
    if (cursor.selectionEnd() - cursor.selectionStart() <= 0)
        return false;
    const QString k = key.toLower();
    if (k == u"a") {
        log->selectAll();
    } else if (k == u"c") {
        CopySelection(log);
    } else if (k == u"x") {
        CutSelection(log);
    }
    return false;
}

bool MouseDown(QTextEdit* log, int x, int y, bool contextualClick)
{
    if (!contextualClick)
        return false;
    ContextMenu(log, QPoint(x, y));
    return true;
}

void Bind(QTextEdit* log, std::function<bool(const QString& key)> keyDown,
          std::function<bool(int x, int y, bool contextualClick)> mouseDown)
{
    // The log's own menu replaces the text area's standard one.
    log->setContextMenuPolicy(Qt::NoContextMenu);
    // The handlers are captured by value because they run on later events, long after Bind's
    // parameters are gone.
    ControlEvents::onMouseDown(log, [mouseDown](QMouseEvent* e) {
        const QPoint at = e->position().toPoint();
        return mouseDown(at.x(), at.y(), ControlEvents::isContextualClick(e));
    });
    ControlEvents::onKeyDown(log, [keyDown](QKeyEvent* e) { return keyDown(ControlEvents::keyText(e)); });
}

}
