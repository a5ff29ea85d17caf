#include "ModalDriver.h"

#include "config/ProgressWin.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

// The progress window of the configuration save and restore: its log's
// editing keys and menu, and what a new window shows.
class TestProgressWin : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void newWindowIsEmptyAndCannotBeClosed();
    void linesAreAppendedAndShown();
    void shortcutKeys_data();
    void shortcutKeys();
    void contextualMenu_data();
    void contextualMenu();
    void closeMakesTheNextWindowNew();

private:
    ProgressWin* p() const { return ProgressWin::instance(); }
    QTextEdit* log() const { return p()->ActivityLog; }
    void selectFirst(int length)
    {
        QTextCursor c = log()->textCursor();
        c.setPosition(0);
        c.setPosition(length, QTextCursor::KeepAnchor);
        log()->setTextCursor(c);
    }
};

void TestProgressWin::cleanup()
{
    if (ProgressWin* w = ProgressWin::existing())
        w->close();
    QTRY_VERIFY(!ProgressWin::existing());
    QApplication::clipboard()->clear();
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

void TestProgressWin::shortcutKeys_data()
{
    QTest::addColumn<int>("selected");   // characters selected from the start
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::newRow("a selects all, nothing selected") << 0 << 'A' << "" << "alpha\nbeta\n";
    QTest::newRow("c copies") << 5 << 'C' << "alpha" << "alpha\nbeta\n";
    QTest::newRow("c without a selection") << 0 << 'C' << "" << "alpha\nbeta\n";
    QTest::newRow("x cuts from the read-only log") << 6 << 'X' << "alpha\n" << "beta\n";
    QTest::newRow("other keys do nothing") << 5 << 'V' << "" << "alpha\nbeta\n";
}

void TestProgressWin::shortcutKeys()
{
    QFETCH(int, selected);
    QFETCH(char, key);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    p()->SetActivityLog("alpha");
    p()->SetActivityLog("beta");
    selectFirst(selected);
    QTest::keyClick(log(), key, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(log()->toPlainText(), text);
    if (key == 'A')
        QCOMPARE(log()->textCursor().selectedText().size(), text.size());
}

void TestProgressWin::contextualMenu_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::newRow("copy") << 5 << "Copy" << "alpha" << "alpha\nbeta\n";
    QTest::newRow("cut") << 6 << "Cut" << "alpha\n" << "beta\n";
    QTest::newRow("delete") << 6 << "Delete" << "" << "beta\n";
    QTest::newRow("nothing selected: all disabled") << 0 << "" << "" << "alpha\nbeta\n";
}

void TestProgressWin::contextualMenu()
{
    QFETCH(int, selected);
    QFETCH(QString, item);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    p()->SetActivityLog("alpha");
    p()->SetActivityLog("beta");
    selectFirst(selected);
    QStringList shown;
    QList<bool> enabled;
    ModalDriver driver(ModalDriver::Popup, [&](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            shown << a->text();
            enabled << a->isEnabled();
            if (a->text() == item)
                chosen = a;
        }
        if (chosen && chosen->isEnabled())
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(log()->viewport(), Qt::RightButton, {}, QPoint(10, 10));
    QTRY_VERIFY(driver.acted());
    QCOMPARE(shown, (QStringList{"Copy", "Cut", "Delete"}));
    QCOMPARE(enabled, QList<bool>(3, selected > 0));
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(log()->toPlainText(), text);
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
