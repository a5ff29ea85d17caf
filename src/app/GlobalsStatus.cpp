#include "app/Globals.h"

#include "app/StatusWindows.h"
#include "platform/TextArea.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace Globals {

void SetStatusText(const QString& text, bool verboseOnly)
{
    const bool shown = !verboseOnly || m_Verbose;
    // Before the main window is made, and after it is gone, there is no log.
    if (StatusWindows::Log* log = StatusWindows::log()) {
        log->UpdateTimeStamp();
        if (shown) {
            m_StatusMsg = text;
            log->SetStatus();
        }
        if (QTextEdit* field = log->statusLog())
            TextArea::ScrollToEnd(field);
        // Asked for, not done here. A line that went only to the load window,
        // or was dropped, changes nothing in the main window.
        if (shown && (!m_loadingfirmware || m_UpdateStatusField))
            StatusWindows::logWindow()->update();
    }
    if (verboseOnly)
        StatusWindows::processEventsHoldingPaints();
    else
        QCoreApplication::processEvents();
}

MessageDialogButton DisplayMessageDialog(const QString& message, const QString& explanation,
                                         const QString& actionCaption, const QString& cancelCaption)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::NoButton,
                    StatusWindows::logWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(explanation);
    QPushButton* action = box.addButton(actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(cancelCaption, QMessageBox::RejectRole);
    box.setDefaultButton(action);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == cancel ? MessageDialogButton::Cancel : MessageDialogButton::Action;
}

}
