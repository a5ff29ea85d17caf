/*
 * Drives the send buttons against a simulated device and checks what was sent from two sides: the
 * start lines in the load window and the load commands the device received. A test first writes
 * its firmware files, runs the version check and then presses a button, in that order. A
 * LoadWindowWatcher made before the press gathers the lines and the window's final state, because
 * the window is gone once the press helpers return. init() gives every test a fresh start, and
 * cleanup() also ends a busy state that a test left behind.
 */
#include "LoadFixture.h"

#include "app/BusyGuard.h"
#include "loaders/LoadWindow.h"

#include <QProgressBar>

using namespace FirmwareFiles;
using q9sim::Item;

namespace {

// One small file per item: the MCU and SVGA one block each.
struct ItemFile {
    QString name;
    // Its number is also the item's place in kItems; writeFiles() relies on that.
    Item item;
    // The digits of the file name as one number: 0113 is 113, shown as 01.13.
    int revision;
};
const ItemFile kFiles[] = {
    {"q9m0140.hex", Item::Mcu, 140},     {"q9s0205.hex", Item::Svga, 205},    {"q9f00_0113.bin", Item::Fpga0, 113},
    {"q9f01_0108.bin", Item::Fpga1, 108}, {"q9f02_0104.bin", Item::Fpga2, 104}, {"q9f03_0102.bin", Item::Fpga3, 102},
    {"q9f04_0101.bin", Item::Fpga4, 101},
};
// In the order of Item's values and of the check boxes in sendChecked(), and also the order in
// which a full load sends them. A change of order here breaks all three uses.
const QStringList kItems = {"MCU", "SVGA", "FPGA 0", "FPGA 1", "FPGA 2", "FPGA 3", "FPGA 4"};

// The sequence's start line of each item; the MCU and SVGA loaders' own
// headers repeat it right after.
QStringList startLines(const QStringList& lines)
{
    // Only a repeat of the line just kept is dropped, so an item started again after another one
    // still shows up twice. The same item sent twice in a row would look like one start;
    // loadCommands() tells those apart.
    QStringList starts;
    for (const QString& line : lines.filter(QRegularExpression("^Starting (MCU|SVGA|FPGA \\d) firmware load$")))
        if (starts.isEmpty() || starts.last() != line)
            starts << line;
    return starts;
}

// The lines startLines() should return for these items.
QStringList starts(const QStringList& items)
{
    QStringList lines;
    for (const QString& item : items)
        lines << "Starting " + item + " firmware load";
    return lines;
}

// The load commands in the order they reached the device.
QStringList loadCommands(const QByteArray& wire)
{
    // All FPGAs share #LDF;, so this gives the kind and number of loads but not which FPGA was
    // meant; the start lines tell that. Latin-1 turns each byte into one character, so the binary
    // blocks between the commands do no harm to the search.
    QStringList commands;
    static const QRegularExpression command("#LD[MSF];");
    for (const QRegularExpressionMatch& m : command.globalMatch(QString::fromLatin1(wire)))
        commands << m.captured();
    return commands;
}

}

// Which items "Send All Firmware To Q9", "Send Checked Items To Q9" and
// "Send All New Firmware to Q9" send, in which order, where the sequence
// stops, and what the load window shows at its end.
class TestLoadSequence : public QObject, public LoadFixture {
    Q_OBJECT
private slots:
    void initTestCase() { prepare(); }
    void init()
    {
        start();
        // Older than the MCU file's 140, so that file counts as an update unless a test sets
        // another revision.
        sim().setRevision(Item::Mcu, 136);
        // After a load the device has to report the revision of the file it was sent; 113 for FPGA
        // 0, for example, is what its label is compared with later.
        setUpLoader([](LoaderProtocol& l) {
            for (const ItemFile& f : kFiles)
                l.setRevisionAfterLoad(f.item, f.revision);
        });
    }
    void cleanup()
    {
        // sendRefusedWhileAnotherTaskRuns() begins a task and does not end it. Left standing, it
        // would have the next test's sends refused as well.
        if (BusyGuard::IsBusy())
            BusyGuard::End();
        stop();
    }

    void normalModeSendsEveryItemInOrder();
    void normalModeWithoutSvgaSendsOnlyTheMcu();
    void mcuRevisionGate_data();
    void mcuRevisionGate();
    void advancedModeSendsTheCheckedItems_data();
    void advancedModeSendsTheCheckedItems();
    void sendNewSendsTheNewerItems();
    void sendNewWithNothingNewOpensNoWindow();
    void failedItemEndsTheSequenceAndKeepsTheWindowOpen();
    void verboseModeKeepsTheWindowOpen();
    void sendRefusedWhileAnotherTaskRuns();
    void windowOpensCentredBelowTheMainWindowsMiddle();
    void closeBoxDuringALoadActsAsCancel();

private:
    void writeFiles(const QStringList& items = kItems)
    {
        for (const ItemFile& f : kFiles) {
            // MCU is row 0 and SVGA row 1, so an FPGA's own number is row - 2: Fpga3 is row 5 and
            // gets an image with index 3.
            const int row = int(f.item);
            if (!items.contains(kItems[row]))
                continue;
            if (f.item == Item::Mcu)
                writeFile(f.name, hexFile(kMcuStart, pattern(128, 1)));
            else if (f.item == Item::Svga)
                writeFile(f.name, hexFile(kSvgaStart, pattern(512, 2)));
            else
                writeFile(f.name, fpgaImage(row - 2, 100, row));
        }
    }
    // The version check comes first because the send works from what it found. The wait ends when
    // no load window exists, so the checks that follow see a finished sequence.
    void sendAll()
    {
        checkVersions();
        press(w()->SendQ9Button);
        QTRY_VERIFY(!LoadWindow::existing());
    }
    void sendChecked(const QStringList& items)
    {
        Globals::m_AdvancedMode = true;
        checkVersions();
        const QList<QCheckBox*> boxes = {w()->MCUcheck,    w()->SVGAcheck,  w()->FPGA0check, w()->FPGA1check,
                                         w()->FPGA2check, w()->FPGA3check, w()->FPGA4check};
        // Each box is set or cleared, after the version check, so that nothing but the test's list
        // decides what is checked when the button is pressed.
        for (int i = 0; i < boxes.size(); ++i)
            boxes[i]->setChecked(items.contains(kItems[i]));
        press(w()->SendQ9Button);
        QTRY_VERIFY(!LoadWindow::existing());
    }
};

void TestLoadSequence::normalModeSendsEveryItemInOrder()
{
    writeFiles();
    LoadWindowWatcher watcher;
    sendAll();

    QCOMPARE(startLines(watcher.lines()), starts(kItems));
    QCOMPARE(loadCommands(sim().receivedBytes()),
             (QStringList{"#LDM;", "#LDS;", "#LDF;", "#LDF;", "#LDF;", "#LDF;", "#LDF;"}));
    QCOMPARE(watcher.windows(), 1);
    QVERIFY(!watcher.leftOpen());
    // Each verdict reached the main log; the window closed itself.
    const QStringList log = mainLog();
    for (const QString& item : kItems)
        QVERIFY2(log.contains(item + " firmware load is complete"), qPrintable(log.join('\n')));
    QVERIFY(log.first().startsWith("Loading firmware from " + folder()));
    // The last FPGA sent leaves its number here.
    QCOMPARE(Globals::m_FPGA_ix, qint64(4));
    QVERIFY(!Globals::m_sendAll);
    QVERIFY(w()->SendQ9Button->isEnabled());
    QCOMPARE(w()->FPGA0installedText->text(), QString("01.13"));
}

void TestLoadSequence::normalModeWithoutSvgaSendsOnlyTheMcu()
{
    sim().setSvgaPresent(false);
    writeFiles({"MCU"});
    LoadWindowWatcher watcher;
    sendAll();

    QCOMPARE(startLines(watcher.lines()), starts({"MCU"}));
    QCOMPARE(loadCommands(sim().receivedBytes()), QStringList{"#LDM;"});
    // Leaving out the SVGA and the FPGAs is a normal end: the window closes itself and no line
    // speaks of a failure.
    QVERIFY(!watcher.leftOpen());
    QVERIFY(!watcher.lines().join('\n').contains("failed"));
}

void TestLoadSequence::mcuRevisionGate_data()
{
    QTest::addColumn<int>("loadedRevision");
    QTest::addColumn<QStringList>("items");
    // The limit lies between these two rows: 109 stops the sequence after the MCU, 110 lets it go
    // on.
    QTest::newRow("01.09 after the MCU: nothing more") << 109 << QStringList{"MCU"};
    QTest::newRow("01.10 after the MCU: the SVGA follows") << 110 << QStringList{"MCU", "SVGA"};
}

void TestLoadSequence::mcuRevisionGate()
{
    QFETCH(int, loadedRevision);
    QFETCH(QStringList, items);
    // Padded to four digits, so 109 gives q9m0109.hex.
    const QString name = QString("q9m%1.hex").arg(loadedRevision, 4, 10, QChar('0'));
    writeFile(name, hexFile(kMcuStart, pattern(128, 3)));
    // The SVGA file is there and its box is checked in both rows, which leaves the MCU's revision
    // after the load as the only difference.
    writeFiles({"SVGA"});
    setUpLoader([loadedRevision](LoaderProtocol& l) { l.setRevisionAfterLoad(Item::Mcu, loadedRevision); });
    LoadWindowWatcher watcher;
    sendChecked({"MCU", "SVGA"});

    QCOMPARE(startLines(watcher.lines()), starts(items));
    QVERIFY(!watcher.lines().join('\n').contains("failed"));
}

void TestLoadSequence::advancedModeSendsTheCheckedItems_data()
{
    QTest::addColumn<QStringList>("checked");
    // All seven files exist in each row, so an item that is skipped is skipped for its check box
    // alone. The pairs have gaps between them to show that the sequence passes over unchecked
    // items.
    QTest::newRow("SVGA and FPGA 3") << QStringList{"SVGA", "FPGA 3"};
    QTest::newRow("MCU and FPGA 0") << QStringList{"MCU", "FPGA 0"};
    QTest::newRow("FPGA 1 and FPGA 4") << QStringList{"FPGA 1", "FPGA 4"};
}

void TestLoadSequence::advancedModeSendsTheCheckedItems()
{
    QFETCH(QStringList, checked);
    writeFiles();
    LoadWindowWatcher watcher;
    sendChecked(checked);

    QCOMPARE(startLines(watcher.lines()), starts(checked));
    for (const QString& item : checked)
        QVERIFY(mainLog().contains(item + " firmware load is complete"));
    QVERIFY(w()->SendQ9Button->isEnabled());
}

void TestLoadSequence::sendNewSendsTheNewerItems()
{
    // The device has FPGA 3 at 01.01; only its file is newer.
    writeFiles();
    for (const ItemFile& f : kFiles)
        if (f.item != Item::Fpga3)
            sim().setRevision(f.item, f.revision);
    // One below the file's 102, while the other items equal their files.
    sim().setRevision(Item::Fpga3, 101);
    Globals::m_Verbose = true;
    LoadWindowWatcher watcher;
    checkVersions();
    QVERIFY(w()->newFPGA3available);
    press(w()->SendQ9AllButton);
    QTRY_VERIFY(!LoadWindow::existing());

    QCOMPARE(startLines(watcher.lines()), starts({"FPGA 3"}));
    QCOMPARE(loadCommands(sim().receivedBytes()), QStringList{"#LDF;"});
    QCOMPARE(Globals::m_FPGA_ix, qint64(3));
    QVERIFY(!Globals::m_sendNew);
    QVERIFY(!w()->newFPGA3available);
    // Nothing newer is left, and the button stays off after a load.
    QVERIFY(!w()->SendQ9AllButton->isEnabled());
    QVERIFY(mainLog().filter(QRegularExpression("^Elapsed time: \\d+ seconds$")).size() == 1);
}

void TestLoadSequence::sendNewWithNothingNewOpensNoWindow()
{
    writeFiles();
    for (const ItemFile& f : kFiles)
        sim().setRevision(f.item, f.revision);
    LoadWindowWatcher watcher;
    checkVersions();
    // Nothing is newer: only an older check's flag could enable the button.
    w()->SendQ9AllButton->setEnabled(true);
    // There is no wait here: no window is expected, and the checks below count on the press having
    // done all its work when it returns.
    press(w()->SendQ9AllButton);

    QCOMPARE(watcher.windows(), 0);
    QVERIFY(loadCommands(sim().receivedBytes()).isEmpty());
    QVERIFY(mainLog().contains("Loading firmware from " + folder()));
    QVERIFY(!w()->SendQ9AllButton->isEnabled());
}

void TestLoadSequence::failedItemEndsTheSequenceAndKeepsTheWindowOpen()
{
    // FPGA 2's file is missing: its item fails; FPGA 3 and 4 are not tried.
    writeFiles({"MCU", "SVGA", "FPGA 0", "FPGA 1", "FPGA 3", "FPGA 4"});
    LoadWindowWatcher watcher;
    checkVersions();
    // The scan disabled the button for the missing file; "Check Versions
    // Now" does not, and neither does the user.
    w()->SendQ9Button->setEnabled(true);
    press(w()->SendQ9Button);
    QTRY_VERIFY(!LoadWindow::existing());

    const QStringList lines = watcher.lines();
    // FPGA 2 is in the list because its start line is written before the load fails.
    QCOMPARE(startLines(lines), starts({"MCU", "SVGA", "FPGA 0", "FPGA 1", "FPGA 2"}));
    QVERIFY(watcher.leftOpen());
    QVERIFY(watcher.barFull());
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{"FPGA 2 firmware load failed", "Click \"Close\" to close this window", " "}));
}

void TestLoadSequence::verboseModeKeepsTheWindowOpen()
{
    sim().setSvgaPresent(false);
    writeFiles({"MCU"});
    Globals::m_Verbose = true;
    LoadWindowWatcher watcher;
    sendAll();

    // The same load without verbose mode closes its window, as
    // normalModeWithoutSvgaSendsOnlyTheMcu() checks.
    QVERIFY(watcher.leftOpen());
    QVERIFY(watcher.barFull());
    QVERIFY(watcher.lines().contains("MCU firmware load is complete"));
    QVERIFY(!Globals::m_loadingfirmware);
}

void TestLoadSequence::sendRefusedWhileAnotherTaskRuns()
{
    writeFiles();
    checkVersions();
    // The name given here is the one the refusal quotes in the main log.
    QVERIFY(BusyGuard::Begin("the configuration save"));
    LoadWindowWatcher watcher;
    press(w()->SendQ9Button);
    press(w()->SendQ9AllButton);

    QCOMPARE(watcher.windows(), 0);
    // One refusal for each of the two presses and no other line.
    QCOMPARE(mainLog(), QStringList(2, "Please wait until the configuration save has finished."));
    QVERIFY(sim().receivedBytes().isEmpty());
}

void TestLoadSequence::windowOpensCentredBelowTheMainWindowsMiddle()
{
    // An empty sequence in verbose mode: the window stays until closed.
    w()->resize(801, 600);
    w()->move(100, 120);
    // The window system may apply the size and place later, and the load window is placed from
    // them.
    QTRY_COMPARE(w()->width(), 801);
    QTRY_COMPARE(w()->x(), 100);
    Globals::m_Verbose = true;
    Globals::m_sendAll = false;
    QPoint at;
    int centredTop = 0;
    QString caption;
    // Has to exist before LoadFirmware() is called, which returns only after the window is closed;
    // the driver acts on the window in the meantime. The position is copied out because the window
    // is not looked at afterwards.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* window) {
        auto* load = qobject_cast<LoadWindow*>(window);
        QVERIFY(load);
        at = load->pos();
        // Its frame centred over the main window's frame.
        centredTop = w()->frameGeometry().center().y() - (load->frameGeometry().height() - 1) / 2;
        caption = load->CloseIt->text();
        // Closing before the sequence has ended would act as a cancel, so the click waits for the
        // caption and the closing line.
        QTRY_COMPARE(load->CloseIt->text(), QString("Close"));
        QTRY_VERIFY(load->ActivityLog->toPlainText().contains("Click \"Close\""));
        QCOMPARE(load->CloseIt->height(), 25);
        load->CloseIt->click();
    });
    QVERIFY(w()->LoadFirmware());

    QVERIFY(driver.acted());
    // 801 / 2 + 100 - 250, cut to a whole pixel.
    QCOMPARE(at.x(), 250);
    QCOMPARE(at.y(), centredTop + 40);
    QVERIFY(!Globals::m_loadingfirmware);
}

void TestLoadSequence::closeBoxDuringALoadActsAsCancel()
{
    sim().setSvgaPresent(false);
    // 16 blocks instead of one, so that the load is still running when the third block has
    // arrived.
    writeFile("q9m0140.hex", hexFile(kMcuStart, pattern(16 * 128, 4)));
    LoadWindowWatcher watcher;
    bool closedWhileRunning = false;
    bool closeTried = false;
    // Used only as a hook that is called during the load: it returns false each time, so the
    // watcher itself never cancels and the close box is the sole cause of what follows.
    watcher.cancelWhen([&] {
        if (closeTried || blocks(LoadTarget::Mcu).size() < 3)
            return false;
        // The close box, not the button.
        closeTried = true;
        // close() returns false when the window declines to close.
        closedWhileRunning = !LoadWindow::existing()->close();
        return false;
    });
    MessageBoxDriver yes([](QMessageBox* box) { answerWith(box, "Yes"); });
    sendAll();

    QVERIFY(closedWhileRunning);
    // Exactly one question, so the close box was handled once.
    QCOMPARE(yes.texts(), QStringList{"Are you sure you wish to close the Q9 Utility while loading firmware?"});
    QVERIFY(watcher.lines().contains("Q9 firmware load was cancelled."));
    QCOMPARE(watcher.windows(), 1);
}

QTEST_MAIN(TestLoadSequence)
#include "tst_loadsequence.moc"
