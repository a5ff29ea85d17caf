#include "config/ProgressWin.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

// The progress window of the configuration save and restore: what a new
// window shows and how lines reach its log. Its log's editing is tested with
// the other logs' (tst_logediting).
class TestProgressWin : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void newWindowIsEmptyAndCannotBeClosed();
    void linesAreAppendedAndShown();
    void closeMakesTheNextWindowNew();

private:
    ProgressWin* p() const { return ProgressWin::instance(); }
    QTextEdit* log() const { return p()->ActivityLog; }
};

void TestProgressWin::cleanup()
{
    if (ProgressWin* w = ProgressWin::existing())
        w->close();
    QTRY_VERIFY(!ProgressWin::existing());
}

void TestProgressWin::newWindowIsEmptyAndCannotBeClosed()
{
    QVERIFY(p()->isVisible());
    QCOMPARE(log()->toPlainText(), QString());
    QVERIFY(log()->isReadOnly());
    QCOMPARE(p()->ProgressBar1->value(), 0);
    QCOMPARE(p()->ProgressBar1->maximum(), 100);
    QVERIFY(!p()->CloseIt->isEnabled());
    QCOMPARE(p()->CloseIt->text(), QString("Close"));
    QCOMPARE(p()->CloseIt->height(), 25);
    QVERIFY(!(p()->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(p()->size(), QSize(500, 231));
    // A maximum of 0 is taken: the busy bar of the restart wait.
    p()->ProgressBar1->setMaximum(0);
    QCOMPARE(p()->ProgressBar1->maximum(), 0);
}

void TestProgressWin::linesAreAppendedAndShown()
{
    p()->SetActivityLog("one");
    p()->SetActivityLog("");
    p()->SetActivityLog("three");
    QCOMPARE(log()->toPlainText(), QString("one\n\nthree\n"));
    QCOMPARE(log()->textCursor().position(), log()->toPlainText().size());
    for (int i = 0; i < 40; ++i)
        p()->SetActivityLog(QString("line %1").arg(i));
    // The newest line is in view.
    const QRect newest = log()->cursorRect(log()->textCursor());
    QVERIFY(log()->viewport()->rect().contains(newest.center()));
}

void TestProgressWin::closeMakesTheNextWindowNew()
{
    p()->SetActivityLog("old");
    p()->CloseIt->setEnabled(true);
    p()->CloseIt->click();
    QTRY_VERIFY(!ProgressWin::existing());
    QCOMPARE(log()->toPlainText(), QString());
    QVERIFY(!p()->CloseIt->isEnabled());
}

QTEST_MAIN(TestProgressWin)
#include "tst_progresswin.moc"
