#include "tester/ImagePage.h"

#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "platform/PictureBox.h"
#include "platform/TabPanel.h"
#include "ui/main/MenuBar1.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace ImagePage {

namespace {
// One step of the bar per 32 bytes; the bar is full from 128,000 bytes on.
constexpr qsizetype kBytesPerStep = 32;
const QString kTask = QStringLiteral("the screen capture");

bool g_holdsBusyMark = false;
}

void BeginReceiving()
{
    m_bitmapReadState = 1;
    if (!g_holdsBusyMark)
        g_holdsBusyMark = BusyGuard::Begin(kTask);
}

void EndReceiving()
{
    m_bitmapReadState = 0;
    if (m_failureMessageOpen)
        return;   // the watchdog ends the capture once its message has closed
    BMPmemoryBlock.Close();
    if (g_holdsBusyMark) {
        g_holdsBusyMark = false;
        BusyGuard::End();
    }
}

void ProcessBMP()
{
    Globals::m_bmpTimer = 0;
    if (m_ImageData.isEmpty())
        return;

    Window1* w = Window1::instance();
    const qsizetype received = BMPmemoryBlock.Append(m_ImageData);

    w->bytesReadText->setText(QString::number(received));
    w->bytesReadText->repaint();
    QProgressBar* bar = w->imageBytesReadProgress;
    // Past its maximum the bar stays full.
    bar->setValue(int(qMin<qsizetype>(received / kBytesPerStep, bar->maximum())));
    bar->repaint();

    if (received > CaptureBuffer::kHeaderBytes) {
        BMPmemoryBlock.PatchHeader();
        w->pictureBox->setBackdrop(BMPmemoryBlock.Picture());
        w->pictureBox->repaint();
    }

    if (received < CaptureBuffer::kTotalBytes)
        return;
    w->Timer1->stop();
    w->CaptureImageButton->setEnabled(true);
    w->TabPanel1->setEnabled(true);
    w->bytesReadText->hide();
    w->bytesReadLabel->setText(QStringLiteral("Bitmap copied to clipboard"));
    const QImage picture = w->pictureBox->backdrop();
    if (!picture.isNull())
        QApplication::clipboard()->setImage(picture);
    bar->hide();
    m_imageAvailable = true;
    MenuBar1::instance()->EnableMenuItems();
    // Last: a close that waited for the capture may run from here.
    EndReceiving();
}

}
