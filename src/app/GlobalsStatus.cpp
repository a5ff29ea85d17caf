#include "app/Globals.h"

#include "platform/TextArea.h"
#include "ui/main/Window1.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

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
    // A dropped line changes nothing on screen: repainting the whole window
    // for it would cost every firmware block two repaints for nothing.
    if (shown)
        window->repaint();
    QCoreApplication::processEvents();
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
