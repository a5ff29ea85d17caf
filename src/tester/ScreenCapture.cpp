// "Capture Image": fetch the Q9's screen, watch the transfer, save the picture.
#include "ui/main/Window1.h"

#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/PictureBox.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "tester/ImagePage.h"
#include "ui/Pictures.h"
#include "ui/main/MenuBar1.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace {
const QString kCaptureCommand = QStringLiteral("#BMP;");
constexpr int kWatchdogPeriodMs = 500;
// The capture fails on the fourth tick without data.
constexpr qint64 kWatchdogTicks = 4;
const QString kSuggestedName = QStringLiteral("q9image.png");
}

void Window1::CaptureImageButton_Action()
{
    // A press during a capture is ignored; another task is refused.
    if (ImagePage::m_bitmapReadState != 0)
        return;
    if (RefuseWhileBusy())
        return;
    CaptureImageButton->setEnabled(false);

    ImagePage::m_ImageData.clear();
    imageBytesReadProgress->setValue(0);
    ImagePage::m_imageAvailable = false;
    MenuBar1::instance()->EnableMenuItems();

    if (!ImagePage::BMPmemoryBlock.Open()) {
        QMessageBox::warning(this, QString(), QStringLiteral("Not enough memory to create bitmap buffer"));
        CaptureImageButton->setEnabled(true);
        return;
    }

    bytesReadLabel->setText(QStringLiteral("Bytes read:"));
    bytesReadLabel->show();
    QFont bold = bytesReadText->font();
    bold.setBold(true);
    bytesReadText->setFont(bold);
    bytesReadText->setText(QStringLiteral("0"));
    bytesReadText->show();
    bytesReadText->raise();
    imageBytesReadProgress->show();

    Serial1->flush();
    Serial1->write(kCaptureCommand);
    ImagePage::BeginReceiving();

    Timer1->setSingleShot(false);
    // The watchdog limits how long the Q9 may stay silent: its ticks run on
    // the clock of the limits on answers, not on that of the fixed waits.
    Timer1->setInterval(Clock::LimitMs(kWatchdogPeriodMs));
    Timer1->start();
}

void Window1::Timer1_Action()
{
    if (++Globals::m_bmpTimer != kWatchdogTicks)
        return;
    Globals::m_bmpTimer = 0;
    // Stopped before the message: a tick while it is open would stack
    // another message on it.
    Timer1->stop();
    ImagePage::m_failureMessageOpen = true;
    QMessageBox::warning(this, QString(),
                         QStringLiteral("The bitmap download failed.") + u'\n' + QStringLiteral("Please try again.."));
    ImagePage::m_failureMessageOpen = false;

    // Whatever arrived while the message was open, the capture has failed.
    CaptureImageButton->setEnabled(true);
    TabPanel1->setEnabled(true);
    bytesReadText->hide();
    bytesReadLabel->setText(QStringLiteral("Bitmap error"));
    imageBytesReadProgress->hide();
    ImagePage::m_imageAvailable = false;
    pictureBox->setBackdrop(Pictures::sample());
    MenuBar1::instance()->EnableMenuItems();
    // Last: a close that waited for the capture may run from here.
    ImagePage::EndReceiving();
}

bool Window1::_FileSaveAs_Action()
{
    QFileDialog dialog(this, QStringLiteral("Save image As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog.selectFile(kSuggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    const QString path = dialog.selectedFiles().constFirst();
    const QImage picture = pictureBox->backdrop();
    if (picture.isNull())
        return false;
    // Under exactly the name chosen: the format is named, not guessed from it.
    if (!picture.save(path, "PNG"))
        QMessageBox::warning(this, QString(), QStringLiteral("The picture could not be saved as ") + path);
    return false;
}
