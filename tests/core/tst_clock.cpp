// The two time scales tests give the program's clock: fixed waits sped up
// without the limits on answers, and clocks that go on where they were when
// a scale changes.

#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::setSpeedupForTests(1); }

    void waitsAndLimitsRunAtTheirOwnSpeeds_data();
    void waitsAndLimitsRunAtTheirOwnSpeeds();
    void clocksGoOnWhereTheyWereWhenTheSpeedChanges();
};

void TestClock::waitsAndLimitsRunAtTheirOwnSpeeds_data()
{
    QTest::addColumn<double>("waits");
    QTest::addColumn<double>("limits");
    QTest::newRow("alike") << 20.0 << 20.0;
    QTest::newRow("waits sped up, limits in real time") << 20.0 << 1.0;
    QTest::newRow("limits faster than the waits") << 4.0 << 40.0;
}

void TestClock::waitsAndLimitsRunAtTheirOwnSpeeds()
{
    QFETCH(double, waits);
    QFETCH(double, limits);
    Clock::setSpeedupForTests(waits, limits);
    QCOMPARE(Clock::speedup(), waits);
    QCOMPARE(Clock::limitSpeedup(), limits);
    QCOMPARE(Clock::TimerMs(2000), int(2000 / waits));
    QCOMPARE(Clock::LimitMs(2000), int(2000 / limits));

    // Each reading of the clocks bracketed by two of the real time: a test
    // that loses its core between them still knows what it measured.
    QElapsedTimer real;
    real.start();
    const auto seconds = [&real] { return double(real.nsecsElapsed()) / 1e9; };
    const double startedEarliest = seconds();
    const qint64 ticks = Clock::Ticks();
    const double us = Clock::Microseconds();
    const double startedLatest = seconds();
    Clock::DoEvents(2000);
    const double endedEarliest = seconds();
    const double tickSeconds = double(Clock::Ticks() - ticks) / 60;
    const double clockSeconds = (Clock::Microseconds() - us) / 1e6;
    const double endedLatest = seconds();
    // The wait lasts at least its sped-up span; the clocks count what really
    // passed, at the limits' speed, however long the wait took.
    QVERIFY2(endedEarliest - startedLatest >= 2.0 / waits, qPrintable(QString::number(endedEarliest)));
    const double least = (endedEarliest - startedLatest) * limits;
    const double most = (endedLatest - startedEarliest) * limits;
    const QString seen = QString("%1 s of ticks, %2 s of microseconds, %3 to %4 s expected")
                             .arg(tickSeconds)
                             .arg(clockSeconds)
                             .arg(least)
                             .arg(most);
    QVERIFY2(tickSeconds >= least - 1.0 / 60 && tickSeconds <= most + 1.0 / 60, qPrintable(seen));
    QVERIFY2(clockSeconds >= least && clockSeconds <= most, qPrintable(seen));
}

// A limit running while a test changes the speed neither jumps ahead nor
// runs backwards.
void TestClock::clocksGoOnWhereTheyWereWhenTheSpeedChanges()
{
    // Seconds of the program's clocks pass before each change, so a clock
    // that started again from the real time at the new speed would jump by
    // seconds; a second of slack covers a test that loses its core.
    Clock::setSpeedupForTests(40);
    Clock::SleepMs(4000);
    const qint64 ticks = Clock::Ticks();
    const double us = Clock::Microseconds();
    Clock::setSpeedupForTests(40, 1);
    const qint64 slowed = Clock::Ticks() - ticks;
    const double slowedUs = Clock::Microseconds() - us;
    QVERIFY2(slowed >= 0 && slowed <= 60, qPrintable(QString::number(slowed)));
    QVERIFY2(slowedUs >= 0 && slowedUs < 1e6, qPrintable(QString::number(slowedUs)));
    Clock::SleepMs(4000);
    const qint64 before = Clock::Ticks();
    Clock::setSpeedupForTests(1, 10);
    const qint64 sped = Clock::Ticks() - before;
    QVERIFY2(sped >= 0 && sped <= 60, qPrintable(QString::number(sped)));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
