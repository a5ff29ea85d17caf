#include "ClockSpeed.h"
#include "FileDialogChoice.h"
#include "TesterFixture.h"

#include "ScreenBitmap.h"

#include "app/BusyGuard.h"
#include "platform/Clock.h"
#include "platform/PictureBox.h"
#include "tester/ImagePage.h"
#include "ui/Pictures.h"
#include "ui/main/MenuBar1.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using TesterFixture::w;
using q9sim::Fault;

namespace {
constexpr int kTesterPage = 3;
constexpr int kCapturePage = 4;
constexpr int kCompleteBytes = 131638;
// The watchdog's period; four ticks without data fail a capture.
constexpr int kWatchdogPeriodMs = 500;
const QString kFailure = QStringLiteral("The bitmap download failed.\nPlease try again..");
const QString kRefusal = QStringLiteral("Please wait until the screen capture has finished.");

// Where the picture first differs from the simulated Q9's screen; empty when it matches.
QString differenceFromScreen(const QImage& picture)
{
    if (picture.size() != QSize(q9sim::kScreenWidth, q9sim::kScreenHeight))
        return QStringLiteral("size %1 x %2").arg(picture.width()).arg(picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != q9sim::screenColour(x, y))
                return QStringLiteral("pixel %1, %2").arg(x).arg(y);
    return QString();
}

// Real milliseconds of the watchdog's ticks, as the clocks now run.
int watchdogTickMs(double ticks = 1) { return int(ticks * Clock::LimitMs(kWatchdogPeriodMs)); }

// Waits until the watchdog's period has come round ticks times on the event
// loop: a watchdog still running would have ticked as often meanwhile, on a
// slow machine too.
bool watchdogPeriodsPass(int ticks)
{
    QTimer beside;
    int seen = 0;
    QObject::connect(&beside, &QTimer::timeout, [&seen] { ++seen; });
    beside.start(watchdogTickMs());
    return QTest::qWaitFor([&seen, ticks] { return seen >= ticks; }, 60000);
}

bool captureEnded() { return ImagePage::m_bitmapReadState == 0 && !w()->Timer1->isActive(); }

void refreshMenus()
{
    w()->activateWindow();
    MenuBar1::instance()->EnableMenuItems();
}
}

// "Capture Image" against a simulated Q9 that answers "#BMP;" with its screen.
class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullCaptureIsShownCopiedAndSaved();
    void captureTakesEveryByteOnAnyPage();
    void answerAfterAWatchdogTickCompletes();
    void failedCaptureEndsWithOneMessage_data();
    void failedCaptureEndsWithOneMessage();
    void dataCompletingWhileTheMessageIsOpenStillFails();
    void extraBytesFollowTheCount();
    void nothingElseTalksToTheQ9WhileReceiving();
    void captureAtTheSensedRate_data();
    void captureAtTheSensedRate();
    void unplugMidCaptureEndsItWithTheFailureMessage_data();
    void unplugMidCaptureEndsItWithTheFailureMessage();
    // Closes the main window: keep last.
    void closeDuringACaptureWaitsPastItsFailureMessage();

private:
    void startCapture();
    void waitForCompletion();

    std::unique_ptr<q9sim::Q9Simulator> m_sim;
    QString m_log;
};

void TestCapture::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
    w()->show();
    w()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w()));
    QVERIFY(!w()->mStartup);
    // The watchdog is a limit on the Q9's answer: it ticks every 250 ms
    // instead of 500, time enough for a busy machine's late simulator; the
    // fixed waits run 40 times faster.
    Clock::setSpeedupForTests(ClockSpeed::kWaits, ClockSpeed::kLimits);
}

void TestCapture::init()
{
    QVERIFY(TesterFixture::connect(m_sim));
    TesterFixture::showPage(kCapturePage);
    w()->StatusField->clear();
    w()->TesterTermField->clear();
    QApplication::clipboard()->setText("before");
}

void TestCapture::cleanup()
{
    QTRY_VERIFY(captureEnded());
    TesterFixture::disconnect(m_sim);
}

void TestCapture::startCapture()
{
    QTest::mouseClick(w()->CaptureImageButton, Qt::LeftButton);
}

void TestCapture::waitForCompletion()
{
    QTRY_VERIFY_WITH_TIMEOUT(ImagePage::m_imageAvailable, 10000);
}

void TestCapture::fullCaptureIsShownCopiedAndSaved()
{
    // A failure would show a message; answered, so that the test ends and says so.
    MessageBoxDriver messages([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    startCapture();
    // Receiving: the page shows the transfer, and the capture holds the busy mark.
    QVERIFY(!w()->CaptureImageButton->isEnabled());
    QCOMPARE(w()->bytesReadLabel->text(), QString("Bytes read:"));
    QVERIFY(w()->bytesReadLabel->isVisible());
    QVERIFY(w()->bytesReadText->isVisible());
    QVERIFY(w()->bytesReadText->font().bold());
    QVERIFY(w()->imageBytesReadProgress->isVisible());
    QVERIFY(w()->Timer1->isActive());
    QCOMPARE(BusyGuard::Task(), QString("the screen capture"));

    waitForCompletion();
    QCOMPARE(m_sim->receivedBytes(), QByteArray("#BMP;"));
    QCOMPARE(w()->bytesReadLabel->text(), QString("Bitmap copied to clipboard"));
    QVERIFY(w()->bytesReadLabel->isVisible());
    QVERIFY(!w()->bytesReadText->isVisible());
    QCOMPARE(w()->bytesReadText->text(), QString::number(kCompleteBytes));
    QVERIFY(!w()->imageBytesReadProgress->isVisible());
    QCOMPARE(w()->imageBytesReadProgress->value(), 4000);
    QVERIFY(w()->CaptureImageButton->isEnabled());
    QVERIFY(captureEnded());
    QVERIFY(!BusyGuard::IsBusy());
    QCOMPARE(differenceFromScreen(w()->pictureBox->backdrop()), QString());
    QCOMPARE(differenceFromScreen(QApplication::clipboard()->image()), QString());
    refreshMenus();
    QVERIFY(w()->FileSaveAs()->isEnabled());
    QCOMPARE(messages.texts(), QStringList());

    // "Save As": the dialog suggests q9image.png in Pictures; the name typed is kept as it is.
    QTemporaryDir folder;
    const QString chosen = folder.filePath("screen-without-extension");
    QString title, suggested, startFolder;
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        suggested = name->text();
        QVERIFY(chooseInFileDialog(dialog, chosen));
    });
    w()->FileSaveAs()->trigger();
    QVERIFY(driver.acted());
    QCOMPARE(title, QString("Save image As"));
    QCOMPARE(suggested, QString("q9image.png"));
    QCOMPARE(startFolder, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.read(8) == QByteArray("\x89PNG\r\n\x1A\n"));
    QCOMPARE(differenceFromScreen(QImage(chosen, "PNG")), QString());

    // The next capture takes "Save As" away at once, while the old picture
    // still shows. The Q9 stays silent, so its limit may pass quickly.
    const ClockSpeed::Scoped silent(Clock::speedup(), ClockSpeed::kUnansweredLimits);
    m_sim->injectFault("#BMP;", Fault::silent());
    startCapture();
    refreshMenus();
    QVERIFY(!w()->FileSaveAs()->isEnabled());
    QCOMPARE(differenceFromScreen(w()->pictureBox->backdrop()), QString());
    QTRY_COMPARE(w()->bytesReadLabel->text(), QString("Bitmap error"));
    QCOMPARE(messages.texts(), QStringList{kFailure});
}

void TestCapture::captureTakesEveryByteOnAnyPage()
{
    // A failure would show a message; answered, so that the test ends and says so.
    MessageBoxDriver messages([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    // The answer comes once the user has gone to the terminal.
    m_sim->setReplyDelay(150);
    startCapture();
    TesterFixture::showPage(kTesterPage);
    waitForCompletion();
    QVERIFY(w()->TesterTermField->toPlainText().isEmpty());
    QCOMPARE(differenceFromScreen(w()->pictureBox->backdrop()), QString());
    // Afterwards the terminal gets arriving data again.
    m_sim->sendUnasked("#;");
    QTRY_COMPARE(w()->TesterTermField->toPlainText(), QString("#;"));
    QCOMPARE(messages.texts(), QStringList());
}

// The watchdog is a limit on how long the Q9 may stay silent, not a fixed
// wait: with the waits running twenty times faster than the limits, an
// answer that starts one tick after the command still completes.
void TestCapture::answerAfterAWatchdogTickCompletes()
{
    MessageBoxDriver messages([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    QCOMPARE(Clock::speedup() / Clock::limitSpeedup(), 20.0);
    m_sim->setReplyDelay(watchdogTickMs());
    startCapture();
    waitForCompletion();
    QCOMPARE(w()->bytesReadLabel->text(), QString("Bitmap copied to clipboard"));
    QCOMPARE(differenceFromScreen(w()->pictureBox->backdrop()), QString());
    QCOMPARE(messages.texts(), QStringList());
}

void TestCapture::failedCaptureEndsWithOneMessage_data()
{
    QTest::addColumn<int>("stopAfter");   // -1: no answer at all
    QTest::addColumn<QSize>("shownAtFailure");
    QTest::newRow("no answer") << -1 << Pictures::sample().size();
    QTest::newRow("stops inside the headers") << 500 << Pictures::sample().size();
    QTest::newRow("stops after 60000 bytes") << 60000 << QSize(480, 122);
}

void TestCapture::failedCaptureEndsWithOneMessage()
{
    QFETCH(int, stopAfter);
    QFETCH(QSize, shownAtFailure);
    // A Q9 that never answers lets the limit pass quickly.
    const ClockSpeed::Scoped silent(Clock::speedup(),
                                    stopAfter < 0 ? ClockSpeed::kUnansweredLimits : Clock::limitSpeedup());
    m_sim->injectFault("#BMP;", stopAfter < 0 ? Fault::silent() : Fault::truncated(stopAfter));
    const QImage before = w()->pictureBox->backdrop();
    QSize shown;
    QElapsedTimer sinceStart;
    qint64 messageAfterMs = 0;
    bool readSlowly = false;
    MessageBoxDriver answer(
        [&](QMessageBox* box) {
            messageAfterMs = sinceStart.elapsed();
            shown = w()->pictureBox->backdrop().size();
            // Read slowly, for more than four ticks: no second message comes.
            readSlowly = watchdogPeriodsPass(6);
            box->accept();
        },
        MessageBoxDriver::EveryBox);
    sinceStart.start();
    startCapture();
    QTRY_COMPARE_WITH_TIMEOUT(w()->bytesReadLabel->text(), QString("Bitmap error"), 5000);
    // Well past further ticks: still the one message.
    QVERIFY(readSlowly);
    QVERIFY(watchdogPeriodsPass(8));
    QCOMPARE(answer.texts(), QStringList{kFailure});
    // Four ticks of 500 ms (sped up) after the last data.
    QVERIFY2(messageAfterMs >= watchdogTickMs(3.5), qPrintable(QString::number(messageAfterMs)));
    QCOMPARE(shown, stopAfter > 1078 ? shownAtFailure : before.size());

    QVERIFY(w()->pictureBox->backdrop() == Pictures::sample());
    QVERIFY(w()->bytesReadLabel->isVisible());
    QVERIFY(!w()->bytesReadText->isVisible());
    QVERIFY(!w()->imageBytesReadProgress->isVisible());
    QCOMPARE(w()->bytesReadText->text(), QString::number(qMax(0, stopAfter)));
    QCOMPARE(w()->imageBytesReadProgress->value(), qMax(0, stopAfter) / 32);
    QVERIFY(w()->CaptureImageButton->isEnabled());
    QVERIFY(!ImagePage::m_imageAvailable);
    QVERIFY(captureEnded());
    QVERIFY(!BusyGuard::IsBusy());
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QCOMPARE(m_sim->receivedBytes(), QByteArray("#BMP;"));
}

void TestCapture::dataCompletingWhileTheMessageIsOpenStillFails()
{
    // The watchdog gives up two ticks before the answer starts.
    m_sim->setReplyDelay(watchdogTickMs(6));
    bool completedMeanwhile = false;
    MessageBoxDriver answer(
        [&](QMessageBox* box) {
            QTRY_VERIFY_WITH_TIMEOUT(ImagePage::m_imageAvailable, 10000);
            completedMeanwhile = ImagePage::m_imageAvailable;
            box->accept();
        },
        MessageBoxDriver::EveryBox);
    startCapture();
    QTRY_COMPARE_WITH_TIMEOUT(w()->bytesReadLabel->text(), QString("Bitmap error"), 15000);
    QVERIFY(completedMeanwhile);
    QVERIFY(watchdogPeriodsPass(8));
    QCOMPARE(answer.texts(), QStringList{kFailure});
    QVERIFY(!ImagePage::m_imageAvailable);
    QVERIFY(w()->pictureBox->backdrop() == Pictures::sample());
    QVERIFY(captureEnded());
    QVERIFY(!BusyGuard::IsBusy());
    QVERIFY(w()->CaptureImageButton->isEnabled());
}

void TestCapture::extraBytesFollowTheCount()
{
    // A failure would show a message; answered, so that the test ends and says so.
    MessageBoxDriver messages([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    constexpr int kExtra = 1000;
    m_sim->injectFault("#BMP;", Fault::extra(QByteArray(kExtra, '\x2A')), 1);
    startCapture();
    waitForCompletion();
    QTRY_COMPARE(m_sim->sent().size(), kCompleteBytes + kExtra);
    QTest::qWait(100);
    // What the last chunk carried counts, whole rows and all; the rest stays in the port.
    const int taken = w()->bytesReadText->text().toInt();
    QVERIFY(taken >= kCompleteBytes);
    QCOMPARE(w()->pictureBox->backdrop().size(), QSize(480, 272 + (taken - kCompleteBytes) / 480));
    QCOMPARE(w()->Serial1->bytesAvailable(), qint64(kCompleteBytes + kExtra - taken));

    // The next capture starts clean: the leftovers are flushed.
    startCapture();
    waitForCompletion();
    QCOMPARE(w()->bytesReadText->text(), QString::number(kCompleteBytes));
    QCOMPARE(differenceFromScreen(w()->pictureBox->backdrop()), QString());
    QCOMPARE(messages.texts(), QStringList());
}

void TestCapture::nothingElseTalksToTheQ9WhileReceiving()
{
    const ClockSpeed::Scoped silent(Clock::speedup(), ClockSpeed::kUnansweredLimits);
    m_sim->injectFault("#BMP;", Fault::silent());
    MessageBoxDriver answer([](QMessageBox* box) { box->accept(); });
    startCapture();
    QCOMPARE(ImagePage::m_bitmapReadState, 1);

    w()->TestCommunicationsButton_Action();
    w()->GetRevButton_Action();
    // The tester too: a typed command and a macro.
    w()->TesterField->setText("#RVM;");
    QVERIFY(w()->TesterField_KeyDown(QString(QChar(13))));
    QCOMPARE(w()->TesterField->text(), QString("#RVM;"));
    w()->mCommandMacroCommandText[0] = "#RVS;";
    w()->ProcessCommandMacro(0);
    // The page change enables the button again during a capture.
    w()->CaptureImageButton->setEnabled(true);
    QTest::mouseClick(w()->CaptureImageButton, Qt::LeftButton);

    // Refused, except the capture's own button, whose press is just ignored.
    QCOMPARE(w()->StatusField->toPlainText().count(kRefusal), 4);
    QTRY_COMPARE_WITH_TIMEOUT(w()->bytesReadLabel->text(), QString("Bitmap error"), 5000);
    QCOMPARE(m_sim->receivedBytes(), QByteArray("#BMP;"));
    QVERIFY(!BusyGuard::IsBusy());
}

void TestCapture::captureAtTheSensedRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("estimate");
    QTest::newRow("38400") << 38400 << "35 seconds at 38400 bps";
    QTest::newRow("9600") << 9600 << "135 seconds at 9600 bps";
}

// The version check finds the device at its rate; the page shows the time
// a capture takes at that rate, and the capture runs at it.
void TestCapture::captureAtTheSensedRate()
{
    QFETCH(int, rate);
    QFETCH(QString, estimate);
    // The port keeps the rate found; the other tests' devices are at 38400.
    const auto designRate = qScopeGuard([] { w()->Serial1->setBaudRate(38400); });
    MessageBoxDriver messages([](QMessageBox* box) { box->accept(); }, MessageBoxDriver::EveryBox);
    m_sim->setRate(rate);
    QVERIFY(w()->CheckQ9Version());
    m_sim->clearReceived();
    TesterFixture::showPage(kCapturePage);
    QStringList highlighted;
    for (int i = 0; i < Window1::kImageTimeEstimateCount; ++i) {
        QLabel* label = w()->imageTimeEstimate(i);
        if (label->isEnabled() || label->font().bold())
            highlighted << label->text();
    }
    QCOMPARE(highlighted, QStringList{estimate});

    startCapture();
    waitForCompletion();
    QCOMPARE(m_sim->receivedAt(rate), QByteArray("#BMP;"));
    QCOMPARE(m_sim->receivedBytes(), QByteArray("#BMP;"));
    QCOMPARE(w()->bytesReadLabel->text(), QString("Bitmap copied to clipboard"));
    QCOMPARE(differenceFromScreen(QApplication::clipboard()->image()), QString());
    QCOMPARE(messages.texts(), QStringList());
}

void TestCapture::unplugMidCaptureEndsItWithTheFailureMessage_data()
{
    QTest::addColumn<int>("unplugAfter");   // bytes of the answer sent; -1: as the command arrives
    QTest::newRow("as the command arrives") << -1;
    QTest::newRow("after 6000 bytes of the answer") << 6000;
}

// The adapter comes out during a capture: the watchdog ends it as failed,
// four ticks after the last data.
void TestCapture::unplugMidCaptureEndsItWithTheFailureMessage()
{
    QFETCH(int, unplugAfter);
    // Paced, so that the bytes before the unplug are read before it.
    m_sim->setLinePacing(true);
    if (unplugAfter < 0)
        m_sim->unplugOnReceiving("#BMP;");
    else
        m_sim->unplugAfterSending(unplugAfter);
    QElapsedTimer sinceUnplug;
    qint64 messageAfterMs = -1;
    MessageBoxDriver answer(
        [&](QMessageBox* box) {
            messageAfterMs = sinceUnplug.elapsed();
            box->accept();
        },
        MessageBoxDriver::EveryBox);
    startCapture();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->unpluggedItself(), 5000);
    sinceUnplug.start();
    QTRY_COMPARE_WITH_TIMEOUT(w()->bytesReadLabel->text(), QString("Bitmap error"), 5000);
    // Well past further ticks: still the one message.
    QVERIFY(watchdogPeriodsPass(8));
    QCOMPARE(answer.texts(), QStringList{kFailure});
    // Four ticks after the last data, and a busy machine's lag: no hang.
    QVERIFY2(messageAfterMs >= 0 && messageAfterMs < watchdogTickMs(4) + 2000,
             qPrintable(QString::number(messageAfterMs)));
    QVERIFY(!w()->Serial1->isOpen());
    // What arrived before the line went was taken (the line's last bytes
    // may be lost with it), and nothing after.
    const int counted = w()->bytesReadText->text().toInt();
    QVERIFY2(counted <= qMax(unplugAfter, 0) && (unplugAfter < 0 || counted > 1078),
             qPrintable(w()->bytesReadText->text()));
    QVERIFY(w()->pictureBox->backdrop() == Pictures::sample());
    QVERIFY(!ImagePage::m_imageAvailable);
    QVERIFY(w()->CaptureImageButton->isEnabled());
    QVERIFY(captureEnded());
    QVERIFY(!BusyGuard::IsBusy());
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
}

// The user closes the window during a capture; the watchdog gives up, and
// the answer completes while its message is open. The close waits until the
// message has been answered and the capture has ended.
void TestCapture::closeDuringACaptureWaitsPastItsFailureMessage()
{
    m_sim->setReplyDelay(watchdogTickMs(6));
    QPointer<Window1> window = w();
    bool openDuringMessage = false;
    MessageBoxDriver answer(
        [&](QMessageBox* box) {
            QTRY_VERIFY_WITH_TIMEOUT(m_sim->sent().size() >= kCompleteBytes, 10000);
            QTest::qWait(100);
            openDuringMessage = !window.isNull() && window->isVisible();
            box->accept();
        },
        MessageBoxDriver::EveryBox);
    startCapture();
    window->close();
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 15000);
    QVERIFY(openDuringMessage);
    QCOMPARE(answer.texts(), QStringList{kFailure});
    QVERIFY(!BusyGuard::IsBusy());
    QVERIFY(captureEnded());
}

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
