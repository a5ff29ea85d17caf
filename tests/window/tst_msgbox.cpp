/*
 * Checks the message window that Window1::MyMsgBox puts up: the call returns while the window
 * stays open, a second message lands in the window already showing, and a message after closing
 * gets a fresh window. One Window1, made in initTestCase(), serves all the tests.
 * MyMsgBoxWin::existing() is how each test reaches the window, and cleanup() waits until it
 * returns null so that no test starts with an earlier message still open.
 */
#include "PendingEvents.h"
#include "TestStartup.h"
#include "app/Globals.h"
#include "platform/PictureBox.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/main/Window1.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void showsWithoutWaitingAndReusesTheOpenWindow();
    void aMessageAfterClosingOpensAFreshWindow();
    void escapeClosesLikeOkButReturnDoesNot();
    void resizingMovesNothing();
};

void TestMsgBox::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    Window1::instance();
}

void TestMsgBox::cleanup()
{
    if (MyMsgBoxWin* m = MyMsgBoxWin::existing())
        m->close();
    // Waits because the window may need a turn of the event loop to go; one still registered would
    // be reused by the next test.
    QTRY_VERIFY(!MyMsgBoxWin::existing());
}

void TestMsgBox::showsWithoutWaitingAndReusesTheOpenWindow()
{
    Window1::instance()->MyMsgBox("Q9 is not responding.");
    MyMsgBoxWin* first = MyMsgBoxWin::existing();
    QVERIFY(first && first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->MyMsgBoxText->text(), QString("Q9 is not responding."));
    QVERIFY(first->MyMsgBoxText->font().bold());
    QCOMPARE(first->size(), QSize(382, 137));

    const QString twoLines = "Q9 MCU Revision 01.23. \n/dev/ttyUSB0 RS232 speed 38400 bit/s.";
    Window1::instance()->MyMsgBox(twoLines);
    QCOMPARE(MyMsgBoxWin::existing(), first);
    QCOMPARE(first->MyMsgBoxText->text(), twoLines);
    // Counts visible windows of this class among all top-level ones, which would also catch a
    // second window that existing() does not report.
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<MyMsgBoxWin*>(w) && w->isVisible();
    QCOMPARE(shown, 1);
}

void TestMsgBox::aMessageAfterClosingOpensAFreshWindow()
{
    Window1::instance()->MyMsgBox("first");
    QTest::mouseClick(MyMsgBoxWin::existing()->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!MyMsgBoxWin::existing());

    Window1::instance()->MyMsgBox("second");
    MyMsgBoxWin* again = MyMsgBoxWin::existing();
    QVERIFY(again && again->isVisible());
    QCOMPARE(again->MyMsgBoxText->text(), QString("second"));
    // The text's right edge, 88 + 266 = 354, lines up with the button's, 274 + 80.
    QCOMPARE(again->PushButton1->geometry(), QRect(274, 105, 80, 25));
    QCOMPARE(again->PushButton1->text(), QString("OK"));
    QCOMPARE(again->Canvas1->geometry(), QRect(20, 41, 48, 48));
    QCOMPARE(again->Canvas1->backdrop().size(), QSize(48, 48));
    QCOMPARE(again->MyMsgBoxText->geometry(), QRect(88, 41, 266, 76));
}

void TestMsgBox::escapeClosesLikeOkButReturnDoesNot()
{
    Window1::instance()->MyMsgBox("message");
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    box->activateWindow();
    QTest::keyClick(box, Qt::Key_Return);
    // Lets any close that Return set off take place before the check.
    runPendingEvents();
    // existing() is tested first, so box is not touched if the window has gone.
    QVERIFY(MyMsgBoxWin::existing() && box->isVisible());
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!MyMsgBoxWin::existing());
}

void TestMsgBox::resizingMovesNothing()
{
    // 15 characters times 40 gives 600, far more than the label shows at once.
    Window1::instance()->MyMsgBox(QString("a long message ").repeated(40));
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    box->resize(600, 400);
    // The new size has reached the window, and what it set off has run.
    QTRY_COMPARE(box->size(), QSize(600, 400));
    runPendingEvents();
    QCOMPARE(box->MyMsgBoxText->geometry(), QRect(88, 41, 266, 76));
    QCOMPARE(box->PushButton1->geometry(), QRect(274, 105, 80, 25));
    QCOMPARE(box->Canvas1->geometry(), QRect(20, 41, 48, 48));
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
