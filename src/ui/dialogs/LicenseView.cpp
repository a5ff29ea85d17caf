/*
 * Loads the RTF document named by Globals::fileToDisplay from the help folder and shows it
 * read-only with an "Ok" button. The constructor builds the frame, the layout and the controls;
 * Event_Open then shows the window and fills it. The file name has to be set before Event_Open
 * runs. On failure the window reports the name and closes, so an opener can tell the outcome from
 * isVisible(), as AboutWindow does.
 */
#include "ui/dialogs/LicenseView.h"

#include "app/Globals.h"
#include "platform/DesignLayout.h"
#include "platform/ProgressWheel.h"
#include "platform/RtfReader.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

namespace {

using Lock = DesignLayout::Lock;

constexpr QSize kDesignSize(680, 503);
constexpr int kButtonHeight = 25;

}

LicenseView::LicenseView()
{
    Layout();
    CreateControls();
}

void LicenseView::Layout()
{
    setWindowTitle(QString());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(kDesignSize);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_layout = new DesignLayout(this, kDesignSize);
}

void LicenseView::CreateControls()
{
    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setReadOnly(true);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->place(TextArea1, QRect(13, 14, 654, 438), Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    ProgressWheel1 = new ProgressWheel(TextArea1);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    // Centred on the text area: 324 + 16 = 340 is also 13 + 654 / 2, and 217 + 16 = 233 is also 14
    // + 438 / 2.
    m_layout->place(ProgressWheel1, QRect(324, 217, 32, 32), Lock::Left | Lock::Top);

    PushButton1 = new QPushButton(QStringLiteral("Ok"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAutoDefault(false);
    m_layout->place(PushButton1, QRect(580, 464, 80, 20), Lock::Right | Lock::Bottom);
    connect(PushButton1, &QPushButton::clicked, this, &LicenseView::PushButton1_Action);

    QWidget::setTabOrder(TextArea1, PushButton1);
}

void LicenseView::Event_Open()
{
    m_layout->setPushButtonHeights(kButtonHeight);

    ProgressWheel1->show();
    // The active window is looked up before show(), while it is still the one the user came from.
    WindowPlacement::CentreOver(this, QApplication::activeWindow());
    show();

    setWindowTitle(QStringLiteral("Q9 License Agreement"));
    QFile file(QDir(Globals::appHelpFolder).filePath(Globals::fileToDisplay));
    // An empty help folder is refused outright, since QDir would read it as the current directory.
    if (Globals::appHelpFolder.isEmpty() || !QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, QString(), QStringLiteral("ERROR: File not found! (") + Globals::fileToDisplay + u')');
        // Reached after the user has dismissed the warning; the return keeps the unopened file
        // away from the reader.
        close();
        return;
    }
    // The bytes as they are: the RTF reader knows the document's encoding.
    RtfReader::Load(TextArea1->document(), file.readAll());
    ProgressWheel1->hide();
    TextArea1->repaint();
    file.close();
}

void LicenseView::PushButton1_Action() { close(); }
