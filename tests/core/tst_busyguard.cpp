/*
 * Checks the mark that lets one long task run at a time, and the queue of actions that wait for
 * it. A task sets the mark through a Scope, which clears it on leaving the block, or through
 * Begin, which needs a matching End. The mark is shared by the whole program, so each test has to
 * leave it cleared for the next.
 */
#include "app/BusyGuard.h"

#include <QTest>

class TestBusyGuard : public QObject {
    Q_OBJECT
private slots:
    void secondTaskIsRefusedUntilTheFirstEnds();
    void waitingActionsRunOnceTheTaskHasEnded();
    void actionThatStartsATaskHoldsBackTheRest();
};

void TestBusyGuard::secondTaskIsRefusedUntilTheFirstEnds()
{
    {
        BusyGuard::Scope download(QStringLiteral("the firmware download"));
        QVERIFY(download.acquired());
        BusyGuard::Scope capture(QStringLiteral("the screen capture"));
        QVERIFY(!capture.acquired());
        QCOMPARE(BusyGuard::Task(), QStringLiteral("the firmware download"));
    }
    // The refused scope did not end the download's mark early, and the
    // download's scope cleared it.
    QVERIFY(!BusyGuard::IsBusy());
    QVERIFY(BusyGuard::Begin(QStringLiteral("the screen capture")));
    BusyGuard::End();
}

// An action given while nothing runs is carried out at once; during a task it waits, and End runs
// the waiting ones in the order they came.
void TestBusyGuard::waitingActionsRunOnceTheTaskHasEnded()
{
    QStringList ran;
    BusyGuard::WhenIdle([&] { ran << "idle"; });
    QCOMPARE(ran, QStringList{"idle"});
    QVERIFY(BusyGuard::Begin(QStringLiteral("the configuration save")));
    BusyGuard::WhenIdle([&] { ran << "close"; });
    BusyGuard::WhenIdle([&] { ran << "quit"; });
    QCOMPARE(ran, QStringList{"idle"});
    BusyGuard::End();
    QCOMPARE(ran, (QStringList{"idle", "close", "quit"}));
}

void TestBusyGuard::actionThatStartsATaskHoldsBackTheRest()
{
    QStringList ran;
    QVERIFY(BusyGuard::Begin(QStringLiteral("one")));
    BusyGuard::WhenIdle([&] {
        ran << "starts two";
        QVERIFY(BusyGuard::Begin(QStringLiteral("two")));
    });
    BusyGuard::WhenIdle([&] { ran << "after two"; });
    BusyGuard::End();
    QCOMPARE(ran, QStringList{"starts two"});
    BusyGuard::End();
    QCOMPARE(ran, (QStringList{"starts two", "after two"}));
    QVERIFY(!BusyGuard::IsBusy());
}

QTEST_GUILESS_MAIN(TestBusyGuard)
#include "tst_busyguard.moc"
