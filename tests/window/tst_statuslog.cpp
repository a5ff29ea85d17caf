/*
 * Writes lines through Globals::SetStatusText under a set clock and checks where they land: in the
 * main window's log with a time stamp, in the load window's log without one, or nowhere. The
 * static flags in Globals choose the path, and some tests also check that pending events are
 * served and when the log is painted. The flags, the clock and both windows are shared by all
 * tests, so init() resets them before each row. The test that deletes the main window has to stay
 * last. One further test answers the modal message box that Globals opens.
 */
#include "TestStartup.h"
#include "ModalDriver.h"

#include "app/Globals.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {
QDateTime at(int h, int m, int s)
{
    // The date is arbitrary, since a log line shows the time alone: at(13, 5, 9) is logged as
    // "13:05:09 ".
    return QDateTime(QDate(2026, 12, 21), QTime(h, m, s));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // The filter sees events sent to this one widget, not to its children. A text area paints on
    // its viewport, so the viewport has to be passed, not the QTextEdit.
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not suppress the
        // paint.
        return false;
    }
};
}

// QtTest runs the private slots in the order they are declared and calls init() before each data
// row. A slot ending in _data supplies the rows of the test it is named after.
class TestStatusLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void lineOutsideALoadCarriesTheTimeOfDay_data();
    void lineOutsideALoadCarriesTheTimeOfDay();
    void verboseOnlyLineIsDroppedButTheLogStillCatchesUp();
    void verboseOnlyLineIsShownInVerboseMode();
    void mainLogEndsInViewAfterEveryLine();
    void duringALoadLinesGoToTheLoadWindow_data();
    void duringALoadLinesGoToTheLoadWindow();
    void loadWindowLogViewStartsFiveLinesAboveItsEnd();
    void tracesArePaintedAtTheBlocksEventProcessing_data();
    void tracesArePaintedAtTheBlocksEventProcessing();

    void typingDoesNotChangeTheLog();

    void cautionDialogDefaultsToTheActionButton_data();
    void cautionDialogDefaultsToTheActionButton();

    // Last: it deletes the main window.
    void lineAfterTheMainWindowIsGoneGoesNowhere_data();
    void lineAfterTheMainWindowIsGoneGoesNowhere();

private:
    // Looks the window up at each call instead of keeping a pointer, because the last test deletes
    // it. Calling this after the deletion would bring a new main window into being.
    QTextEdit* log() const { return Window1::instance()->StatusField; }
    void fillLog(const QString& text);
};

void TestStatusLog::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    Window1::instance();
}

// A failed check returns from a test at once and can leave a flag set or a log filled, so the
// reset is done here, before the test, and not left to the one that ran before.
void TestStatusLog::init()
{
    Clock::setLocalNowForTests(QDateTime());
    Globals::m_Verbose = false;
    // A load window whose load sequence never starts: these tests write to
    // its log themselves.
    LoadWindow::instance()->Timer1->stop();
    Globals::m_loadingfirmware = false;
    Globals::m_UpdateStatusField = false;
    log()->clear();
    if (LoadWindow* w = LoadWindow::existing())
        w->ActivityLog->clear();
}

// Puts text into the log directly, past SetStatusText, so it gets no stamp and changes no flag or
// saved message.
void TestStatusLog::fillLog(const QString& text)
{
    log()->setPlainText(text);
}

void TestStatusLog::lineOutsideALoadCarriesTheTimeOfDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");
    QTest::newRow("afternoon") << at(13, 5, 9) << "Ready" << "13:05:09 Ready\n";
    QTest::newRow("a second after midnight") << at(0, 0, 1) << "Ready" << "00:00:01 Ready\n";
    QTest::newRow("evening is not 12-hour") << at(23, 59, 59) << "Late" << "23:59:59 Late\n";
    // The stamp ends in a space even when nothing follows it, so an empty line still gives
    // "09:05:03 " and a line end.
    QTest::newRow("empty line") << at(9, 5, 3) << "" << "09:05:03 \n";
    // One call gives one stamp: the part after the inner line end starts without a time.
    QTest::newRow("line ends inside") << at(9, 5, 3) << "first\nsecond" << "09:05:03 first\nsecond\n";
}

void TestStatusLog::lineOutsideALoadCarriesTheTimeOfDay()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, line);
    QFETCH(QString, logged);
    Clock::setLocalNowForTests(now);
    Globals::SetStatusText(line, false);
    QCOMPARE(log()->toPlainText(), logged);
    // The saved message is the bare line, while the stamp is kept separately with its closing
    // space: eight characters of time and one space, hence left(9).
    QCOMPARE(Globals::m_StatusMsg, line);
    QCOMPARE(Globals::mTIMESTAMP, logged.left(9));
}

void TestStatusLog::verboseOnlyLineIsDroppedButTheLogStillCatchesUp()
{
    Clock::setLocalNowForTests(at(10, 0, 0));
    Globals::SetStatusText("kept", false);
    const QString before = log()->toPlainText();

    Clock::setLocalNowForTests(at(10, 0, 7));
    bool served = false;
    // A zero timer fires when events are next processed, so served turning true during the call
    // shows that SetStatusText ran the event processing even for a line it drops.
    QTimer::singleShot(0, this, [&served] { served = true; });
    Globals::SetStatusText("Send #RVM;", true);

    QCOMPARE(log()->toPlainText(), before);
    QCOMPARE(Globals::m_StatusMsg, QString("kept"));
    // The stamp moves on to 10:00:07 although the line is dropped; the log text and the saved
    // message stay those of the line before.
    QCOMPARE(Globals::mTIMESTAMP, QString("10:00:07 "));
    QVERIFY2(served, "pending events were not processed");
}

void TestStatusLog::verboseOnlyLineIsShownInVerboseMode()
{
    Globals::m_Verbose = true;
    Clock::setLocalNowForTests(at(10, 0, 0));
    Globals::SetStatusText("Send #RVM;", true);
    QCOMPARE(log()->toPlainText(), QString("10:00:00 Send #RVM;\n"));
}

void TestStatusLog::mainLogEndsInViewAfterEveryLine()
{
    Window1::instance()->TabPanel1->setValue(1);
    // Odd lines are marked verbose-only and init() has turned verbose mode off, so of the 60 lines
    // the 30 even ones are kept.
    for (int i = 0; i < 60; ++i)
        Globals::SetStatusText(QStringLiteral("line %1").arg(i), i % 2 == 1);
    QScrollBar* bar = log()->verticalScrollBar();
    // Without this, a log too short to scroll would pass the next check with 0 equal to 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(log()->document()->blockCount(), 31);   // 30 lines and the empty last line
}

void TestStatusLog::duringALoadLinesGoToTheLoadWindow_data()
{
    QTest::addColumn<bool>("copySwitch");
    QTest::addColumn<QString>("mainLog");
    QTest::newRow("copy switch off") << false << "";
    // With the switch on, the same line goes to both logs, stamped in the main one and bare in the
    // load window's.
    QTest::newRow("copy switch on") << true << "14:00:00 MCU firmware load is complete\n";
}

void TestStatusLog::duringALoadLinesGoToTheLoadWindow()
{
    QFETCH(bool, copySwitch);
    QFETCH(QString, mainLog);
    Clock::setLocalNowForTests(at(14, 0, 0));
    Globals::m_loadingfirmware = true;
    Globals::m_UpdateStatusField = copySwitch;
    Globals::SetStatusText("MCU firmware load is complete", false);
    Globals::m_loadingfirmware = false;
    QCOMPARE(log()->toPlainText(), mainLog);
    QVERIFY(LoadWindow::existing());
    QCOMPARE(LoadWindow::existing()->ActivityLog->toPlainText(), QString("MCU firmware load is complete\n"));
}

void TestStatusLog::loadWindowLogViewStartsFiveLinesAboveItsEnd()
{
    Globals::m_loadingfirmware = true;
    // A few lines: the view starts at the first line.
    Globals::SetStatusText("one", false);
    Globals::SetStatusText("two", false);
    QTextEdit* loadLog = LoadWindow::instance()->ActivityLog;
    // Two lines are fewer than the five the view is set back by, so it stays at the very top.
    QCOMPARE(loadLog->verticalScrollBar()->value(), 0);

    // A view of about three lines, so the rule is not hidden by the end of the text.
    LoadWindow::instance()->show();
    loadLog->resize(300, 3 * loadLog->fontMetrics().lineSpacing() + 8);
    for (int i = 0; i < 200; ++i)
        Globals::SetStatusText(QStringLiteral("block %1").arg(i), false);
    Globals::m_loadingfirmware = false;
    // 202 lines and the empty last line: the view starts five lines above it.
    QCOMPARE(loadLog->document()->blockCount(), 203);
    // Blocks count from 0, so the empty last line is number 202, and five above it is 197. The
    // point lies just inside the view's top left corner and so hits the first line shown.
    QCOMPARE(loadLog->cursorForPosition(QPoint(4, 4)).blockNumber(), 197);
    LoadWindow::instance()->hide();
}

void TestStatusLog::tracesArePaintedAtTheBlocksEventProcessing_data()
{
    QTest::addColumn<bool>("verboseOnly");
    QTest::addColumn<bool>("loading");
    // Both counts run from the same start: the first is read after the two calls, the second after
    // the event processing that follows, so it includes the first.
    QTest::addColumn<int>("paintsInTheCalls");
    QTest::addColumn<int>("paintsInAll");
    // A block's two traces are painted together, by the event processing after them.
    QTest::newRow("traces of a block") << true << true << 0 << 1;
    // A status line may be followed by a long wait: it is painted at once.
    QTest::newRow("status lines") << false << true << 2 << 2;
    // Outside a load the traces go to the main window's log, held alike.
    QTest::newRow("traces in the main log") << true << false << 0 << 1;
}

void TestStatusLog::tracesArePaintedAtTheBlocksEventProcessing()
{
    QFETCH(bool, verboseOnly);
    QFETCH(bool, loading);
    QFETCH(int, paintsInTheCalls);
    QFETCH(int, paintsInAll);
    Globals::m_Verbose = true;
    Globals::m_loadingfirmware = loading;
    Clock::setLocalNowForTests(at(10, 0, 0));
    QWidget* window = LoadWindow::instance();
    QTextEdit* shown = LoadWindow::instance()->ActivityLog;
    if (!loading) {
        window = Window1::instance();
        shown = log();
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (loading)
        shown->resize(300, 3 * shown->fontMetrics().lineSpacing() + 8);
    for (int i = 0; i < 20; ++i)
        Globals::SetStatusText(QStringLiteral("block %1").arg(i), false);
    // Serves the paints still due from the 20 lines, so that they are not counted below.
    Clock::DoEvents();
    bool served = false;
    // Set after the event processing above, so that nothing but the two calls under test can serve
    // it before the flag is read.
    QTimer::singleShot(0, this, [&served] { served = true; });

    PaintCounter counter(shown->viewport());
    Globals::SetStatusText("Send 133 bytes 0x3A1F", verboseOnly);
    Globals::SetStatusText("Response \"A\"    35 msec", verboseOnly);
    const int inTheCalls = counter.paints;
    // Copied now, because the DoEvents() on the next line would serve the timer anyway and hide a
    // call that had not.
    const bool servedInTheCalls = served;
    Clock::DoEvents();
    const int afterTheBlock = counter.paints;
    Globals::m_loadingfirmware = false;
    window->hide();

    QVERIFY2(servedInTheCalls, "pending events were not processed");
    // Every line is in the log, in order, and its end in view, before any paint.
    const QString stamp = loading ? QString() : QStringLiteral("10:00:00 ");
    QVERIFY(shown->toPlainText().endsWith(stamp + "block 19\n" + stamp + "Send 133 bytes 0x3A1F\n" + stamp
                                          + "Response \"A\"    35 msec\n"));
    // 20 blocks and two traces make 22 lines, so the empty last line is number 22 and the view
    // starts at 17.
    if (loading)
        QCOMPARE(shown->cursorForPosition(QPoint(4, 4)).blockNumber(), 22 - 5);
    QCOMPARE(inTheCalls, paintsInTheCalls);
    QCOMPARE(afterTheBlock, paintsInAll);
}

void TestStatusLog::typingDoesNotChangeTheLog()
{
    fillLog("10:00:00 one\n");
    QTest::keyClicks(log(), "hello");
    QTest::keyClick(log(), Qt::Key_Backspace);
    QTest::keyClick(log(), Qt::Key_Return);
    QCOMPARE(log()->toPlainText(), QString("10:00:00 one\n"));
}

void TestStatusLog::cautionDialogDefaultsToTheActionButton_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Return takes the default No") << "" << false;
    QTest::newRow("No goes on") << "No" << false;
    QTest::newRow("Yes stops") << "Yes" << true;
}

void TestStatusLog::cautionDialogDefaultsToTheActionButton()
{
    QFETCH(QString, press);
    QFETCH(bool, cancelled);
    QStringList seen;
    // The dialog call below does not return until the box is answered, so the handler that answers
    // it has to be in place first.
    ModalDriver driver(ModalDriver::Modal, [&seen, press](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen << box->text() << box->informativeText();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->text(), QString("No"));
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        // The button is found by its caption, so the test does not depend on the order in which
        // the box lists its buttons.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    const auto pressed = Globals::DisplayMessageDialog(
        "Are you sure you wish to close the Q9 Utility while loading firmware?",
        "The Q9 may remain in the bootloader state", "No", "Yes");
    QVERIFY(driver.acted());
    // Two entries also show that the handler ran once: a second run would have added two more.
    QCOMPARE(seen, (QStringList{"Are you sure you wish to close the Q9 Utility while loading firmware?",
                                "The Q9 may remain in the bootloader state"}));
    // "Yes" is the caption of the cancel button here, so pressing Yes yields Cancel and pressing
    // No does not.
    QCOMPARE(pressed == Globals::MessageDialogButton::Cancel, cancelled);
}

void TestStatusLog::lineAfterTheMainWindowIsGoneGoesNowhere_data()
{
    QTest::addColumn<bool>("verboseOnly");
    QTest::newRow("status line") << false;
    // Processed holding the paints of windows that are gone.
    QTest::newRow("trace line in verbose mode") << true;
}

void TestStatusLog::lineAfterTheMainWindowIsGoneGoesNowhere()
{
    QFETCH(bool, verboseOnly);
    Globals::m_Verbose = verboseOnly;
    Clock::setLocalNowForTests(at(11, 0, 0));
    // A new main window when the row before deleted it.
    QVERIFY(Window1::instance());
    Globals::SetStatusText("before", false);
    QCOMPARE(log()->toPlainText(), QString("11:00:00 before\n"));

    // A line written while the program shuts down, after its main window was deleted.
    delete Window1::instance();
    QVERIFY(!Window1::existing());
    // Five seconds later than the first line, so that a stamp taken by the second call would show.
    Clock::setLocalNowForTests(at(11, 0, 5));
    bool served = false;
    QTimer::singleShot(0, this, [&served] { served = true; });
    Globals::SetStatusText("after", verboseOnly);

    QVERIFY2(served, "pending events were not processed");
    QCOMPARE(Globals::m_StatusMsg, QString("before"));
    // Unlike a verbose-only line dropped while the window exists, a line without a main window
    // leaves the stamp as it was, at 11:00:00.
    QCOMPARE(Globals::mTIMESTAMP, QString("11:00:00 "));
}

QTEST_MAIN(TestStatusLog)
#include "tst_statuslog.moc"
