#include "platform/LogEditing.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>

namespace LogEditing {

void CopySelection(const QTextEdit* log)
{
    QApplication::clipboard()->setText(log->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
}

void CutSelection(QTextEdit* log)
{
    CopySelection(log);
    QTextCursor cursor = log->textCursor();
    cursor.removeSelectedText();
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
    QAction* chosen = menu.exec(log->viewport()->mapToGlobal(at));
    if (chosen == copy) {
        CopySelection(log);
    } else if (chosen == cut) {
        CutSelection(log);
    } else if (chosen == remove) {
        QTextCursor cursor = log->textCursor();
        cursor.removeSelectedText();
    }
}

}
