#include "ConfigSetup.h"
#include "FileDialogChoice.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "config/ProgressWin.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

constexpr int kBlockSize = 32;
constexpr int kMemorySize = 4096;
// How long a paint waits for the device to hear the next command: a busy
// machine may keep the device's thread from a core for hundreds of ms. The
// exchange's limit runs in real time, so the wait stays well inside it.
constexpr int kHearingMs = 1000;

// Counts the paints the progress bar gets after a block's answer was taken
// and before the device has heard the next block's command. A paint there
// holds the line idle. The device hears the command within a few
// milliseconds of its write; a paint that comes first waits for it a while
// before it is counted.
class PaintsBeforeTheNextCommand : public QObject {
public:
    PaintsBeforeTheNextCommand(QProgressBar* bar, const q9sim::Q9Simulator& sim, QByteArray command)
        : m_bar(bar), m_sim(sim), m_command(std::move(command))
    {
        bar->installEventFilter(this);
    }
    ~PaintsBeforeTheNextCommand() override
    {
        if (m_bar)
            m_bar->removeEventFilter(this);
    }
    int paints = 0;
    int paintsWhileBlocksRemained = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const int answered = m_bar->value() / kBlockSize;
        // Before the first command and after the last there is no next one.
        if (answered == 0 || m_bar->value() >= kMemorySize)
            return false;
        ++paintsWhileBlocksRemained;
        if (!heard(answered + 1, paints == 0 ? kHearingMs : 0))
            ++paints;
        return false;
    }

private:
    bool heard(int commands, int waitMs) const
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (m_sim.receivedBytes().count(m_command) >= commands)
                return true;
            if (clock.elapsed() >= waitMs)
                return false;
            QThread::msleep(1);
        }
    }

    QPointer<QProgressBar> m_bar;
    const q9sim::Q9Simulator& m_sim;
    QByteArray m_command;
};

QByteArray pattern()
{
    QByteArray memory(kMemorySize, '\0');
    for (int i = 0; i < memory.size(); ++i)
        memory[i] = char((i * 5 + i / 256) & 0xFF);
    return memory;
}

}

// The progress bar of the configuration save and restore is painted while
// the line carries the next command, never between a block's answer and
// that command: a paint there would cost the transfer its time on every
// block. The transfers themselves are tested in tst_configtransfer.
class TestProgressPaints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void barIsPaintedWhileTheNextCommandIsOnTheLine_data();
    void barIsPaintedWhileTheNextCommandIsOnTheLine();

private:
    bool run(QPushButton* button, const QString& path);
};

void TestProgressPaints::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    // The restore's wait for the restart in 0.2 s; the answers have the
    // exchange's two seconds.
    Clock::setSpeedupForTests(100, 1);
    Window1::instance()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window1::instance()));
}

bool TestProgressPaints::run(QPushButton* button, const QString& path)
{
    NextFileDialogChoice choice(path);
    button->click();
    return choice.chosen();
}

void TestProgressPaints::barIsPaintedWhileTheNextCommandIsOnTheLine_data()
{
    QTest::addColumn<bool>("restoring");
    QTest::addColumn<QString>("done");
    QTest::newRow("save") << false << "Configuration was saved";
    QTest::newRow("restore") << true << "Configuration was restored";
}

void TestProgressPaints::barIsPaintedWhileTheNextCommandIsOnTheLine()
{
    QFETCH(bool, restoring);
    QFETCH(QString, done);
    QTemporaryDir dir;
    q9sim::Q9Simulator sim;
    QVERIFY(sim.start());
    sim.withConfigMemory([](q9sim::ConfigMemory& m) { m.setBytes(pattern()); });
    Window1* main = Window1::instance();
    QVERIFY(ConfigSetup::prepare(main, sim, QStringLiteral("01.36"), dir.path()));
    const QString file = dir.filePath(QStringLiteral("paints.Q9Config"));
    if (restoring) {
        QVERIFY(run(main->SaveConfigButton, file));
        QTRY_VERIFY(!ProgressWin::existing());
        sim.clearReceived();
    }

    // The transfer takes the window that is open and closes it at its end.
    ProgressWin* progress = ProgressWin::instance();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    PaintsBeforeTheNextCommand counter(progress->ProgressBar1, sim, restoring ? "#EW" : "#ER");
    main->StatusField->clear();
    QVERIFY(run(restoring ? main->RestoreConfigButton : main->SaveConfigButton, file));
    QVERIFY2(main->StatusField->toPlainText().contains(done), qPrintable(main->StatusField->toPlainText()));

    QCOMPARE(sim.receivedBytes().count(restoring ? "#EW" : "#ER"), 128);
    // The bar was painted as it counted up, and never while the line stood idle.
    QVERIFY(counter.paintsWhileBlocksRemained > 0);
    QCOMPARE(counter.paints, 0);
    main->Serial1->close();
}

QTEST_MAIN(TestProgressPaints)
#include "tst_progresspaints.moc"
