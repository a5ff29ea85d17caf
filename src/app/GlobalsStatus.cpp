#include "app/Globals.h"

#include "loaders/LoadWindow.h"
#include "platform/TextArea.h"
#include "ui/main/Window1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <array>

namespace Globals {

void SetStatusText(const QString& text, bool verboseOnly)
{
    Window1* window = Window1::instance();
    window->UpdateTimeStamp();
    const bool shown = !verboseOnly || m_Verbose;
    if (shown) {
        m_StatusMsg = text;
        window->SetStatus();
    }
    if (QTextEdit* log = window->StatusField)
        TextArea::ScrollToEnd(log);
    // Asked for, not done here. A line that went only to the load window,
    // or was dropped, changes nothing in the main window.
    if (shown && (!m_loadingfirmware || m_UpdateStatusField))
        window->update();
    if (verboseOnly)
        ProcessEventsHoldingPaints();
    else
        QCoreApplication::processEvents();
}

void ProcessEventsHoldingPaints()
{
    // Windows of their own may close during the events processed here.
    const std::array<QPointer<QWidget>, 2> windows{Window1::instance(), LoadWindow::existing()};
    for (QWidget* held : windows)
        if (held)
            QCoreApplication::removePostedEvents(held, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    for (QWidget* held : windows)
        if (held && held->isVisible())
            QCoreApplication::postEvent(held, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

MessageDialogButton DisplayMessageDialog(const QString& message, const QString& explanation,
                                         const QString& actionCaption, const QString& cancelCaption)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::NoButton,
                    Window1::existing());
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
