/*
 * Runs the application's one Window1 against real temporary folders and checks what it leaves in
 * its labels, check boxes, buttons, log and the Globals and VersionedFilename statics. Because
 * that state outlives a test, init() puts it back to a known start before each data row and gives
 * the row a fresh folder. Beeps and message boxes are appended to one event list, so a test can
 * compare both their text and their order. Starts of the notes viewer are seen through a fake
 * xdg-open, placed first in PATH, which writes its arguments to a record file that the tests poll.
 */
#include "TestStartup.h"
#include "ModalDriver.h"
#include "app/Globals.h"
#include "app/VersionedFilename.h"
#include "platform/Beep.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <signal.h>
#include <sys/types.h>
#include <functional>

namespace {

// Searched for inside the log text, so other log lines around it do no harm. The message texts
// below are compared whole, down to the double blank after a full stop.
const QString kNewFirmwareLine = QStringLiteral("New firmware is available for your Q9");
const QString kInvalidFolder = QStringLiteral("The firmware folder path is invalid.  It will be set to the default.");
const QString kNoDefaultFolder = QStringLiteral(
    "Unable to create default folder.. Something appears to wrong with your hard drive!! "
    "You may be out of disk space.");
const QString kNotesMissing = QStringLiteral("ERROR: File not found! (q9fwnotes.rtf)");

// One row of the version table, named as the window names it.
struct Item {
    // Holds pointers and owns nothing. A copied row still reaches the same widgets and strings, so
    // tests can write through a row as well as read from it.
    const char* name;
    QLabel* installed;
    QLabel* available;
    QCheckBox* check;
    QLabel* checkLabel;
    QString* revision;
    QString* fileName;
    bool* newFlag;
};

// The order of the rows is relied on elsewhere: kFullSet lists its files in the same order, and
// the scan table picks rows by index, 0 for MCU up to 6 for FPGA 4. Move a row here and both must
// follow.
QVector<Item> items()
{
    Window1* w = Window1::instance();
    return {
        {"MCU", w->MCUinstalledText, w->MCUavailableText, w->MCUcheck, w->MCUText, &w->hmcuVersion,
         &VersionedFilename::m_mstrPath, &w->newMCUavailable},
        {"SVGA", w->SVGAinstalledText, w->SVGAavailableText, w->SVGAcheck, w->SVGAText, &w->svgaVersion,
         &VersionedFilename::m_sstrPath, &w->newSVGAavailable},
        {"FPGA 0", w->FPGA0installedText, w->FPGA0availableText, w->FPGA0check, w->FPGA0Text, &w->fpga0Version,
         &VersionedFilename::m_0strpath, &w->newFPGA0available},
        {"FPGA 1", w->FPGA1installedText, w->FPGA1availableText, w->FPGA1check, w->FPGA1Text, &w->fpga1Version,
         &VersionedFilename::m_1strPath, &w->newFPGA1available},
        {"FPGA 2", w->FPGA2installedText, w->FPGA2availableText, w->FPGA2check, w->FPGA2Text, &w->fpga2Version,
         &VersionedFilename::m_2strpath, &w->newFPGA2available},
        {"FPGA 3", w->FPGA3installedText, w->FPGA3availableText, w->FPGA3check, w->FPGA3Text, &w->fpga3Version,
         &VersionedFilename::m_3strpath, &w->newFPGA3available},
        {"FPGA 4", w->FPGA4installedText, w->FPGA4availableText, w->FPGA4check, w->FPGA4Text, &w->fpga4Version,
         &VersionedFilename::m_4strPath, &w->newFPGA4available},
    };
}

// A full set of firmware files, one per item.
const QStringList kFullSet = {"q9m0140.hex",    "q9s0120.hex",    "q9f00_0012.bin", "q9f01_0013.bin",
                              "q9f02_0014.bin", "q9f03_0015.bin", "q9f04_0016.bin"};

// Names ending in "/" become folders.
void makeEntries(const QString& folder, const QStringList& names)
{
    // A failing QVERIFY in a helper returns from the helper alone. The test is marked as failed,
    // but the caller goes on with whatever entries exist by then.
    for (const QString& name : names) {
        if (name.endsWith(u'/')) {
            // The slash is only a mark for this helper and is cut off, so "q9m0150.hex/" makes a
            // folder called "q9m0150.hex".
            QVERIFY(QDir(folder).mkdir(name.chopped(1)));
        } else {
            // Files are left empty. The revisions the tests expect come from the names, so content
            // is not needed.
            QFile f(QDir(folder).filePath(name));
            QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(name));
        }
    }
}

// Answers every message box with OK, its text recorded in the shared event
// list, and runs whenShown while it is up.
class MessageAnswerer {
public:
    // The handler captures this, so the object has to stay at one address; the fixture keeps it in
    // a unique_ptr. whenShown is declared before the driver and is therefore destroyed after it,
    // so the handler never meets a dead function object.
    explicit MessageAnswerer(QStringList* events)
        : m_driver([this, events](QMessageBox* box) {
              // Recorded before whenShown runs, so anything the hook appends comes after the
              // message it belongs to.
              events->append("message: " + box->text());
              if (whenShown)
                  whenShown();
              box->done(QMessageBox::Ok);
          }, MessageBoxDriver::EveryBox)
    {
    }
    std::function<void()> whenShown;

private:
    MessageBoxDriver m_driver;
};

// What the fake xdg-open recorded: one line "argc N" per start, then one
// "arg [...]" line per argument.
QStringList recordedStarts(const QString& recordFile)
{
    // A file that cannot be opened gives an empty list, the same as no start so far. That lets the
    // tests poll this function before the script has run at all.
    QFile f(recordFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The script ends each line with a newline, which would leave an empty last element if empty
    // parts were kept.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}

// Members of two lifetimes meet here: the tool folder, the record path and the saved environment
// last for the whole run, while the firmware folder, the events and the answerer start afresh for
// each data row.
class TestFirmwareFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Folder scan.
    void newestFileIsChosenPerItem_data();
    void newestFileIsChosenPerItem();
    void chooserLeavesTheIndexAloneWhenNothingQualifies_data();
    void chooserLeavesTheIndexAloneWhenNothingQualifies();
    void emptyFolderLeavesEveryItemMissing();
    void fullSetEnablesTheBoxesAndKeepsTheirValues();
    void missingFileDisablesBothSendButtonsAndARescanDoesNotEnableThem();
    void folderFieldShowsColonsAsSlashes();
    void unusableFolderFallsBackToTheDefaultFolder_data();
    void unusableFolderFallsBackToTheDefaultFolder();
    void noDefaultFolderEndsTheScanAndKeepsTheLastResult_data();
    void noDefaultFolderEndsTheScanAndKeepsTheLastResult();

    // Revision comparison.
    void itemIsNewWhenAvailableIsAboveInstalled_data();
    void itemIsNewWhenAvailableIsAboveInstalled();
    void eachItemIsComparedOnItsOwnRow();
    void outcomeFollowsTheStateAndTheStartupMark_data();
    void outcomeFollowsTheStateAndTheStartupMark();
    void mainAnnouncesWithBeepThenNotesThenLineThenButton();
    void comparisonAfterTheLoadClearsTheFlagAndTheButton();

    // Release notes.
    void missingNotesAreReportedAndNothingStarts_data();
    void missingNotesAreReportedAndNothingStarts();
    void notesPathReachesXdgOpenAsOneArgument();
    void viewerThatStaysOpenDoesNotHoldUpTheProgram();

private:
    Window1* window() const { return Window1::instance(); }
    // Ends in a slash because Globals::m_FolderPath is held that way; the fallback tests expect
    // the default folder with a trailing slash too.
    QString folder() const { return m_folder->path() + u'/'; }
    void setBothColumns(const QString& installed, const QString& available);
    void installFakeXdgOpen(const QString& extraCommand);
    QString logText() const { return window()->StatusField->toPlainText(); }

    // Replacing the pointer in init() deletes the previous row's folder together with its files.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Filled from three places: the beep observer, the message answerer and, in one test, the
    // whenShown hook. The order of the entries is the order in which things happened.
    QStringList m_events;
    // Every test answers the message boxes: one that should not show is seen in m_events.
    std::unique_ptr<MessageAnswerer> m_answerer;
    // Holds the fake xdg-open, its record and the viewer's pid file, apart from the firmware
    // folder so that a scan never lists them.
    QTemporaryDir m_tools;
    QString m_record;
    // The environment as found at the start. The old PATH is kept as the tail of the new one; the
    // old HOME is put back after each row, since some tests redirect it.
    QByteArray m_path;
    QByteArray m_home;
};

void TestFirmwareFolder::initTestCase()
{
    // Has to come before the first use of window(). If either check fails here, Qt Test runs none
    // of the test functions.
    QVERIFY(TestStartup::prepare());
    QVERIFY(window());
    Beep::setObserverForTests([this] { m_events.append("beep"); });
    m_path = qgetenv("PATH");
    m_home = qgetenv("HOME");
    m_record = m_tools.filePath("xdg-open.record");
    // The first match in PATH wins, so the script hides an installed xdg-open. The old PATH stays
    // behind it because the script may need real programs such as sleep.
    qputenv("PATH", m_tools.path().toLocal8Bit() + ':' + m_path);
}

// Qt Test calls this before each data row, not just once per function, so rows cannot pass state
// to one another.
void TestFirmwareFolder::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    Globals::m_FolderPath = folder();
    // "Main" with the start-up mark off is the state in which a newer revision is announced with
    // beep and notes. Tests that want quiet set mStartup themselves.
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    window()->mStartup = false;
    m_events.clear();
    // Made after the events are cleared. The answerer of the previous row was already destroyed in
    // cleanup(), so two of them never answer the same box.
    m_answerer = std::make_unique<MessageAnswerer>(&m_events);
    // Starts are appended to the record, so without this the counts would include those of earlier
    // rows. A false result just means there was no record yet.
    QFile::remove(m_record);
    // Written anew each time, since one test installs a variant that keeps running.
    installFakeXdgOpen(QString());
    window()->StatusField->clear();
    for (const Item& item : items()) {
        item.installed->setText("---");
        item.available->setText("missing");
        // Boxes and labels start enabled while the text says "missing". A test that expects them
        // disabled thus sees the scan's own work and not a leftover.
        item.check->setEnabled(true);
        item.check->setChecked(false);
        item.checkLabel->setEnabled(true);
        *item.newFlag = false;
    }
    window()->SendQ9Button->setEnabled(false);
    window()->SendQ9AllButton->setEnabled(false);
}

// Runs after a failed row as well, so a redirected HOME does not reach the next test.
void TestFirmwareFolder::cleanup()
{
    m_answerer.reset();
    qputenv("HOME", m_home);
}

void TestFirmwareFolder::installFakeXdgOpen(const QString& extraCommand)
{
    const QString script = m_tools.filePath("xdg-open");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // "$@" in quotes keeps each argument whole, blanks included, and the brackets make its ends
    // visible. The braces send both kinds of line through one appending redirection. The
    // two-argument arg() fills both places in a single pass, so text inside the path or the extra
    // command is not taken for a place marker. The extra command runs last, after the start has
    // been recorded.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "{ echo \"argc $#\"; for a in \"$@\"; do printf 'arg [%s]\\n' \"$a\"; done; } >> '%1'\n"
                           "%2\n")
                .arg(m_record, extraCommand)
                .toUtf8());
    // Closing writes out buffered text, so the script is complete before a test can start it.
    f.close();
    // A new file has no execute bit, and without one the script could not be started from PATH.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Gives each row the same pair of texts. The comparison works from the labels, so tests can state
// a case this way without any files in the folder.
void TestFirmwareFolder::setBothColumns(const QString& installed, const QString& available)
{
    for (const Item& item : items()) {
        item.installed->setText(installed);
        item.available->setText(available);
    }
}

// ---- folder scan ----

void TestFirmwareFolder::newestFileIsChosenPerItem_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("item");
    // "-" in this column and an empty revision stand for nothing found; the label then reads
    // "missing".
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("revision");
    QTest::addColumn<QString>("label");

    // Positions in items().
    const int mcu = 0, svga = 1, fpga0 = 2, fpga1 = 3, fpga4 = 6;
    // Shows the usual path from name to label: prefix "q9m" and extension ".hex" are taken off
    // "q9m0140.hex", "0140" is kept as the revision text, and 140 is shown as 01.40.
    QTest::newRow("higher revision wins") << QStringList{"q9m0136.hex", "q9m0140.hex"} << mcu
                                          << "q9m0140.hex" << "0140" << "01.40";
    QTest::newRow("upper-case name keeps its case") << QStringList{"Q9M0140.HEX"} << mcu << "Q9M0140.HEX"
                                                    << "0140" << "01.40";
    QTest::newRow("mixed case, several revisions")
        << QStringList{"q9M0139.HEX", "Q9m0141.Hex", "q9m0136.hex"} << mcu << "Q9m0141.Hex" << "0141" << "01.41";
    // Both names have the value 136. The folder listing is sorted, and '0' comes before '1', so
    // q9m0136.hex is met first although it stands second here.
    QTest::newRow("equal values: first listed") << QStringList{"q9m136.hex", "q9m0136.hex"} << mcu
                                                << "q9m0136.hex" << "0136" << "01.36";
    // "01.36" is read as the number 1.36, not as revision 136, and so loses to 101.
    QTest::newRow("revision part with a point loses to 101")
        << QStringList{"q9m01.36.hex", "q9m0101.hex"} << mcu << "q9m0101.hex" << "0101" << "01.01";
    // The revision text keeps its point, while the label is built from the rounded value: 1.36
    // becomes 1, shown as 00.01.
    QTest::newRow("revision part with a point alone")
        << QStringList{"q9m01.36.hex"} << mcu << "q9m01.36.hex" << "01.36" << "00.01";
    // The top of the range: two digits on each side of the point can show no more than 9999.
    QTest::newRow("highest revision 99.99") << QStringList{"q9m9999.hex", "q9m0140.hex"} << mcu << "q9m9999.hex"
                                            << "9999" << "99.99";
    // A huge value must be dropped before the comparison. If it were only rejected afterwards, it
    // would already have pushed out the good 0140 file.
    QTest::newRow("absurd digit string does not win")
        << QStringList{"q9m99999999999999999999999.hex", "q9m0140.hex"} << mcu << "q9m0140.hex" << "0140" << "01.40";
    QTest::newRow("absurd digit string alone") << QStringList{"q9m99999999999999999999999.hex"} << mcu << "-" << ""
                                               << "missing";
    QTest::newRow("five digits are beyond 99.99") << QStringList{"q9m10000.hex"} << mcu << "-" << "" << "missing";
    // 9999.6 is below 10000 but rounds to 10000, which would need three digits before the point.
    // The limit therefore has to hold for the rounded value.
    QTest::newRow("rounding past 99.99") << QStringList{"q9m9999.6.hex"} << mcu << "-" << "" << "missing";
    // Qt's text-to-double conversion accepts "inf" and "nan", so a successful conversion alone
    // does not prove that the name holds a revision.
    QTest::newRow("inf does not win") << QStringList{"q9minf.hex", "q9mINF.hex", "q9m0140.hex"} << mcu
                                      << "q9m0140.hex" << "0140" << "01.40";
    QTest::newRow("infinity and nan alone") << QStringList{"q9minfinity.hex", "q9mnan.hex"} << mcu << "-" << ""
                                            << "missing";
    QTest::newRow("hex digits are not read") << QStringList{"q9m0x7fff.hex", "q9m0140.hex"} << mcu << "q9m0140.hex"
                                             << "0140" << "01.40";
    QTest::newRow("exponent is not read") << QStringList{"q9m1e9.hex", "q9m0140.hex"} << mcu << "q9m0140.hex"
                                          << "0140" << "01.40";
    // With signs accepted, +0150 would be 150 and beat 140. The expected result shows that such a
    // name is left out altogether.
    QTest::newRow("sign is not read") << QStringList{"q9m+0150.hex", "q9m-0150.hex", "q9m0140.hex"} << mcu
                                      << "q9m0140.hex" << "0140" << "01.40";
    QTest::newRow("blank before the digits") << QStringList{"q9m 0150.hex", "q9m0140.hex"} << mcu << "q9m0140.hex"
                                             << "0140" << "01.40";
    // Zero counts as no revision, even when the file is the only one there.
    QTest::newRow("revision 0000") << QStringList{"q9m0000.hex"} << mcu << "-" << "" << "missing";
    QTest::newRow("no digits") << QStringList{"q9m.hex"} << mcu << "-" << "" << "missing";
    QTest::newRow("blank before the name") << QStringList{" q9m0136.hex"} << mcu << "-" << "" << "missing";
    QTest::newRow("blank after the name") << QStringList{"q9m0136.hex "} << mcu << "-" << "" << "missing";
    QTest::newRow("extra extension") << QStringList{"q9m0136.hex.bak"} << mcu << "-" << "" << "missing";
    QTest::newRow("FPGA with the MCU's extension") << QStringList{"q9f00_0012.hex"} << fpga0 << "-" << ""
                                                   << "missing";
    QTest::newRow("FPGA 0") << QStringList{"q9f00_0012.bin"} << fpga0 << "q9f00_0012.bin" << "0012" << "00.12";
    // The item number is part of the prefix, so the otherwise valid 0030 of FPGA 1 must not turn
    // up in the row of FPGA 0.
    QTest::newRow("FPGA 1 file is not FPGA 0's") << QStringList{"q9f01_0030.bin"} << fpga0 << "-" << ""
                                                 << "missing";
    QTest::newRow("FPGA 1") << QStringList{"q9f01_0030.bin", "Q9F01_0031.BIN"} << fpga1 << "Q9F01_0031.BIN"
                            << "0031" << "00.31";
    QTest::newRow("FPGA 4, several revisions") << QStringList{"q9f04_0012.bin", "q9f04_0003.bin"} << fpga4
                                               << "q9f04_0012.bin" << "0012" << "00.12";
    QTest::newRow("SVGA beside the MCU") << QStringList{"q9m0300.hex", "q9s0200.hex"} << svga << "q9s0200.hex"
                                         << "0200" << "02.00";
    // The scan goes by names and does not ask whether an entry is a file, so the folder's 150
    // beats the file's 140.
    QTest::newRow("sub-folder named like a firmware file")
        << QStringList{"q9m0140.hex", "q9m0150.hex/"} << mcu << "q9m0150.hex" << "0150" << "01.50";
    // The leading dot keeps the name from starting with "q9m", so its 150 cannot win against 140
    // even though the entry is in the listing.
    QTest::newRow("hidden entries are listed too") << QStringList{"q9m0140.hex", ".q9m0150.hex"} << mcu
                                                   << "q9m0140.hex" << "0140" << "01.40";
}

void TestFirmwareFolder::newestFileIsChosenPerItem()
{
    QFETCH(QStringList, entries);
    QFETCH(int, item);
    QFETCH(QString, fileName);
    QFETCH(QString, revision);
    QFETCH(QString, label);
    makeEntries(m_folder->path(), entries);

    window()->Checklocalfiles();

    // Fetched after the scan, but it would be the same before it, as the row only points at the
    // live widgets and strings.
    const Item row = items().at(item);
    QCOMPARE(*row.fileName, fileName);
    QCOMPARE(*row.revision, revision);
    QCOMPARE(row.available->text(), label);
    const bool found = fileName != "-";
    QCOMPARE(row.check->isEnabled(), found);
    QCOMPARE(row.checkLabel->isEnabled(), found);
    // A folder that can be used causes neither beep nor message, whether or not it holds a
    // matching file.
    QVERIFY(m_events.isEmpty());
}

void TestFirmwareFolder::chooserLeavesTheIndexAloneWhenNothingQualifies_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<qint64>("index");
    // Lies outside each list in this table, so it cannot be confused with a position the chooser
    // found. The test body starts its index at the same 99.
    const qint64 untouched = 99;
    QTest::newRow("empty list") << QStringList{} << "" << untouched;
    QTest::newRow("no name qualifies") << QStringList{"q9m0000.hex", "q9s0140.hex", "notes.rtf"} << "" << untouched;
    // Values are compared, not positions: 136, 140 and 139 sit at 1, 2 and 3, and the 140 at index
    // 2 is chosen. The entry "a" still counts as position 0.
    QTest::newRow("position of the newest") << QStringList{"a", "q9m0136.hex", "q9m0140.hex", "q9m0139.hex"}
                                            << "0140" << qint64(2);
    // 0140 and 140 are equal, and only a higher value replaces the choice, so index 0 stays.
    QTest::newRow("tie keeps the first") << QStringList{"q9m0140.hex", "q9m140.hex"} << "0140" << qint64(0);
}

void TestFirmwareFolder::chooserLeavesTheIndexAloneWhenNothingQualifies()
{
    QFETCH(QStringList, names);
    QFETCH(QString, digits);
    QFETCH(qint64, index);
    qint64 chosen = 99;
    // The index is passed by reference and is the second result. An empty return is the sign that
    // it was not written and must not be used to pick a name.
    QCOMPARE(window()->GetNewestVersion("q9m", names, chosen, ".hex"), digits);
    QCOMPARE(chosen, index);
}

void TestFirmwareFolder::emptyFolderLeavesEveryItemMissing()
{
    for (const Item& item : items())
        item.check->setChecked(true);
    // Ticks and buttons start switched on, so the checks below can pass only if the scan switches
    // them off.
    window()->SendQ9Button->setEnabled(true);
    window()->SendQ9AllButton->setEnabled(true);

    window()->Checklocalfiles();

    for (const Item& item : items()) {
        QCOMPARE(item.available->text(), QString("missing"));
        QVERIFY2(!item.check->isChecked() && !item.check->isEnabled(), item.name);
        QVERIFY2(!item.checkLabel->isEnabled(), item.name);
        // File name and revision differ in how they say nothing found: "-" for the one, an empty
        // string for the other.
        QCOMPARE(*item.fileName, QString("-"));
        QCOMPARE(*item.revision, QString());
    }
    QVERIFY(!window()->SendQ9Button->isEnabled());
    QVERIFY(!window()->SendQ9AllButton->isEnabled());
}

void TestFirmwareFolder::fullSetEnablesTheBoxesAndKeepsTheirValues()
{
    makeEntries(m_folder->path(), kFullSet);
    const QVector<Item> rows = items();
    for (int i = 0; i < rows.size(); ++i) {
        // Boxes start disabled and ticked in turn, rows 0, 2, 4 and 6 on. The scan has to enable
        // them without changing a tick.
        rows[i].check->setEnabled(false);
        rows[i].checkLabel->setEnabled(false);
        rows[i].check->setChecked(i % 2 == 0);
    }
    window()->SendQ9Button->setEnabled(true);   // one on, one off: the scan touches neither
    window()->SendQ9AllButton->setEnabled(false);

    window()->Checklocalfiles();

    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(*rows[i].fileName, kFullSet[i]);
        QVERIFY2(rows[i].check->isEnabled() && rows[i].checkLabel->isEnabled(), rows[i].name);
        QCOMPARE(rows[i].check->isChecked(), i % 2 == 0);
    }
    QVERIFY(window()->SendQ9Button->isEnabled());
    QVERIFY(!window()->SendQ9AllButton->isEnabled());
}

void TestFirmwareFolder::missingFileDisablesBothSendButtonsAndARescanDoesNotEnableThem()
{
    makeEntries(m_folder->path(), kFullSet);
    // A first scan with a full set gives the later ones something to lose: file name, revision and
    // label of the MCU are filled in now.
    window()->Checklocalfiles();
    window()->MCUcheck->setChecked(true);
    window()->SendQ9Button->setEnabled(true);
    window()->SendQ9AllButton->setEnabled(true);

    // Only the MCU file gone.
    QVERIFY(QFile::remove(m_folder->filePath("q9m0140.hex")));
    // One missing item is enough to disable both send buttons, even though the other six can still
    // be sent.
    window()->Checklocalfiles();
    const QVector<Item> rows = items();
    QCOMPARE(rows[0].available->text(), QString("missing"));
    QCOMPARE(*rows[0].fileName, QString("-"));
    QCOMPARE(window()->hmcuVersion, QString());
    QVERIFY(!window()->MCUcheck->isChecked() && !window()->MCUcheck->isEnabled());
    // Starts at 1: the loss of the MCU file must leave the results of the other rows as they were.
    for (int i = 1; i < rows.size(); ++i)
        QCOMPARE(*rows[i].fileName, kFullSet[i]);
    QCOMPARE(window()->SVGAavailableText->text(), QString("01.20"));
    QVERIFY(!window()->SendQ9Button->isEnabled());
    QVERIFY(!window()->SendQ9AllButton->isEnabled());

    // Back again: the item returns, the buttons wait for someone else.
    makeEntries(m_folder->path(), {"q9m0141.hex"});
    window()->Checklocalfiles();
    QCOMPARE(VersionedFilename::m_mstrPath, QString("q9m0141.hex"));
    QVERIFY(window()->MCUcheck->isEnabled() && window()->MCUText->isEnabled());
    // A scan takes permission to send away but does not give it back, even once the set is
    // complete again.
    QVERIFY(!window()->SendQ9Button->isEnabled());
    QVERIFY(!window()->SendQ9AllButton->isEnabled());
}

void TestFirmwareFolder::folderFieldShowsColonsAsSlashes()
{
    // A colon is an ordinary character in a Linux file name, so this folder exists and can be
    // scanned.
    const QString odd = m_folder->filePath("fw:one");
    QVERIFY(QDir().mkdir(odd));
    makeEntries(odd, {"q9m0140.hex"});
    Globals::m_FolderPath = odd + u'/';

    window()->Checklocalfiles();

    // The replacement is for display alone. The field then names a path that does not exist here,
    // so the real folder has to be read from Globals::m_FolderPath, which keeps its colon.
    QCOMPARE(window()->FolderPath->text(), m_folder->filePath("fw/one/"));
    QCOMPARE(Globals::m_FolderPath, odd + u'/');
    QCOMPARE(VersionedFilename::m_mstrPath, QString("q9m0140.hex"));
}

void TestFirmwareFolder::unusableFolderFallsBackToTheDefaultFolder_data()
{
    // "relative/" and the empty text are put into the global unchanged; the other values are taken
    // below the test's own folder.
    QTest::addColumn<QString>("folderPath");
    QTest::addColumn<bool>("defaultExists");
    QTest::newRow("deleted folder") << "deleted/" << false;
    QTest::newRow("deleted folder, default already there") << "deleted/" << true;
    QTest::newRow("empty path") << "" << false;
    QTest::newRow("relative path") << "relative/" << false;
    QTest::newRow("a file, not a folder") << "plain-file/" << false;
}

void TestFirmwareFolder::unusableFolderFallsBackToTheDefaultFolder()
{
    QFETCH(QString, folderPath);
    QFETCH(bool, defaultExists);
    QTemporaryDir home;
    // The default folder is made below HOME, so a temporary home keeps the test out of the user's
    // real one.
    qputenv("HOME", home.path().toLocal8Bit());
    const QString defaultFolder = home.filePath("Vantrell/Q9_Firmware");
    if (defaultExists) {
        QVERIFY(QDir().mkpath(defaultFolder));
        makeEntries(defaultFolder, {"q9m0140.hex"});
    }
    // q9m0150.hex is a decoy. A scan that stayed in this folder would report it, whereas the
    // expected results are 0140 from the default folder or "-".
    makeEntries(m_folder->path(), {"plain-file", "q9m0150.hex"});
    if (folderPath == "relative/")
        Globals::m_FolderPath = folderPath;
    else if (!folderPath.isEmpty())
        Globals::m_FolderPath = m_folder->filePath(folderPath);
    else
        Globals::m_FolderPath.clear();

    window()->Checklocalfiles();

    QCOMPARE(m_events, (QStringList{"beep", "message: " + kInvalidFolder}));
    // The missing default folder, its parent included, is created during the scan.
    QVERIFY(QFileInfo(defaultFolder).isDir());
    QCOMPARE(Globals::m_FolderPath, defaultFolder + u'/');
    QCOMPARE(window()->FolderPath->text(), defaultFolder + u'/');
    // After the fallback the same call goes on and scans the default folder, so a second call is
    // not needed to see its files.
    QCOMPARE(VersionedFilename::m_mstrPath, QString(defaultExists ? "q9m0140.hex" : "-"));
}

void TestFirmwareFolder::noDefaultFolderEndsTheScanAndKeepsTheLastResult_data()
{
    QTest::addColumn<bool>("homeExists");
    QTest::newRow("no home folder") << false;
    QTest::newRow("Vantrell is a plain file") << true;
}

void TestFirmwareFolder::noDefaultFolderEndsTheScanAndKeepsTheLastResult()
{
    QFETCH(bool, homeExists);
    makeEntries(m_folder->path(), kFullSet);
    window()->Checklocalfiles();
    // Saved from a good scan. The failing scan below must leave this text standing.
    const QString shown = window()->FolderPath->text();
    QVERIFY(m_folder->remove());
    QTemporaryDir home;
    // With no usable home the global keeps the old path, although its folder has been deleted.
    QString expectedPath = Globals::m_FolderPath;
    if (homeExists) {
        // A plain file where the default folder's parent belongs blocks its creation, even with a
        // working home.
        makeEntries(home.path(), {"Vantrell"});
        qputenv("HOME", home.path().toLocal8Bit());
        // In this case the global already names the default folder although it could not be made.
        // The folder field, checked below, still shows the old one, so the two can differ after a
        // failure.
        expectedPath = home.filePath("Vantrell/Q9_Firmware/");
    } else {
        // A home below a plain file can neither exist nor be made.
        makeEntries(home.path(), {"not-a-folder"});
        qputenv("HOME", home.filePath("not-a-folder/home").toLocal8Bit());
    }

    window()->Checklocalfiles();

    // Two pairs, in this order: first the set folder is refused, then creating the default one
    // fails.
    QCOMPARE(m_events, (QStringList{"beep", "message: " + kInvalidFolder, "beep", "message: " + kNoDefaultFolder}));
    QCOMPARE(Globals::m_FolderPath, expectedPath);
    QCOMPARE(window()->FolderPath->text(), shown);
    // The scan ends before it touches the rows, so name, label and revision still describe files
    // that are gone.
    QCOMPARE(VersionedFilename::m_mstrPath, QString("q9m0140.hex"));
    QCOMPARE(window()->MCUavailableText->text(), QString("01.40"));
    QCOMPARE(window()->hmcuVersion, QString("0140"));
}

// ---- revision comparison ----

void TestFirmwareFolder::itemIsNewWhenAvailableIsAboveInstalled_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("available");
    QTest::addColumn<bool>("isNew");
    QTest::newRow("01.35 installed, 01.36 available") << "01.35" << "01.36" << true;
    QTest::newRow("equal") << "01.36" << "01.36" << false;
    QTest::newRow("older in the folder") << "01.36" << "01.35" << false;
    QTest::newRow("01.40 against 01.36") << "01.36" << "01.40" << true;
    // The part before the point outweighs the part after it: 999 against 1000.
    QTest::newRow("09.99 against 10.00") << "09.99" << "10.00" << true;
    QTest::newRow("10.00 against 09.99") << "10.00" << "09.99" << false;
    // "N/A" in either case rules an item out, whatever the folder holds. The placeholders in the
    // rows below do the opposite and count as lower than an available revision.
    QTest::newRow("not present") << "N/A" << "01.36" << false;
    QTest::newRow("not present, lower case") << "n/a" << "01.36" << false;
    QTest::newRow("SVGA reported 00.00") << "??.??" << "01.36" << true;
    QTest::newRow("device not found") << "--" << "01.36" << true;
    QTest::newRow("not yet checked") << "---" << "00.01" << true;
    QTest::newRow("while loading") << "Loading" << "01.36" << true;
    // Without an available revision nothing can be new, even when the installed side is unknown
    // too.
    QTest::newRow("no file, revision installed") << "01.00" << "missing" << false;
    QTest::newRow("no file, device not found") << "--" << "missing" << false;
    // Text outside the revision range is treated like no file, so it cannot raise the flag by
    // sheer size.
    QTest::newRow("absurd available text") << "01.00" << "99999999999999999999.00" << false;
    QTest::newRow("inf available") << "01.00" << "inf" << false;
}

void TestFirmwareFolder::itemIsNewWhenAvailableIsAboveInstalled()
{
    QFETCH(QString, installed);
    QFETCH(QString, available);
    QFETCH(bool, isNew);
    setBothColumns(installed, available);
    // Starting from the wrong value makes a flag that the call skips show up as a failure.
    for (const Item& item : items())
        *item.newFlag = !isNew;   // every call writes every flag
    // The start-up mark holds back beep and notes, so no message box comes up while the flags are
    // checked.
    window()->mStartup = true;

    window()->CheckNewVersion();

    for (const Item& item : items())
        QVERIFY2(*item.newFlag == isNew, item.name);
    QCOMPARE(window()->SendQ9AllButton->isEnabled(), isNew);
    QCOMPARE(logText().contains(kNewFirmwareLine), isNew);
}

void TestFirmwareFolder::eachItemIsComparedOnItsOwnRow()
{
    const QVector<Item> rows = items();
    for (int newer = 0; newer < rows.size(); ++newer) {
        // Resets the texts but not the flags. From the second round on, the flag of the row before
        // is still set and the next call has to clear it.
        setBothColumns("01.00", "01.00");
        rows[newer].available->setText("01.01");
        window()->mStartup = true;
        window()->CheckNewVersion();
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(*rows[i].newFlag == (i == newer), qPrintable(QString("%1 newer, %2 flagged")
                                                                    .arg(rows[newer].name, rows[i].name)));
    }
}

void TestFirmwareFolder::outcomeFollowsTheStateAndTheStartupMark_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("startup");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("available");
    // Announcement, log line, MCU flag and send button get separate columns because the state and
    // the start-up mark affect them differently.
    QTest::addColumn<bool>("announced");   // beep and release notes
    QTest::addColumn<bool>("line");        // status line and SendQ9AllButton enabled
    QTest::addColumn<bool>("mcuNew");
    QTest::addColumn<bool>("sendEnabled");

    QTest::newRow("Main, newer") << "Main" << false << "01.35" << "01.36" << true << true << true << false;
    QTest::newRow("MAIN in capitals, newer") << "MAIN" << false << "01.35" << "01.36" << true << true << true
                                             << false;
    // Start-up silences beep and notes only; the log line and SendQ9AllButton come as usual.
    QTest::newRow("Main during start-up, newer") << "Main" << true << "01.35" << "01.36" << false << true << true
                                                 << false;
    QTest::newRow("Main, nothing newer") << "Main" << false << "01.36" << "01.36" << false << false << false
                                         << false;
    // In the Unknown state the flag is still set from the comparison, but nothing is announced and
    // neither button is enabled.
    QTest::newRow("Unknown, device not found") << "Unknown" << false << "--" << "01.36" << false << false << true
                                               << false;
    QTest::newRow("Unknown, never checked") << "unknown" << false << "---" << "01.36" << false << false << true
                                            << false;
    QTest::newRow("Unknown during start-up") << "Unknown" << true << "--" << "01.36" << false << false << true
                                             << false;
    // BootLoader sets the MCU flag and enables SendQ9Button even with equal revisions. That forced
    // flag does not count as something newer, so the log line and SendQ9AllButton stay off.
    QTest::newRow("BootLoader, nothing newer") << "BootLoader" << false << "01.36" << "01.36" << false << false
                                               << true << true;
    QTest::newRow("BootLoader, no MCU file") << "BootLoader" << false << "01.36" << "missing" << false << false
                                             << true << true;
    // Here the installed side cannot be read, so real comparisons find newer files and the line
    // appears on top of what BootLoader forces.
    QTest::newRow("BootLoader, nothing read, files there")
        << "BootLoader" << false << "--" << "01.36" << false << true << true << true;
    QTest::newRow("Bootloader spelled so, during start-up")
        << "Bootloader" << true << "--" << "01.36" << false << true << true << true;
}

void TestFirmwareFolder::outcomeFollowsTheStateAndTheStartupMark()
{
    QFETCH(QString, status);
    QFETCH(bool, startup);
    QFETCH(QString, installed);
    QFETCH(QString, available);
    QFETCH(bool, announced);
    QFETCH(bool, line);
    QFETCH(bool, mcuNew);
    QFETCH(bool, sendEnabled);
    Globals::m_FirmwareStatus = status;
    window()->mStartup = startup;
    setBothColumns(installed, available);
    // Without notes in the folder, opening them shows a message at once:
    // the way to see whether they were asked for.
    window()->CheckNewVersion();

    const QStringList announcement = {"beep", "message: " + kNotesMissing};
    // One list covers both halves: an announcement gives a beep and then the message, and
    // otherwise the list must be empty.
    QCOMPARE(m_events, announced ? announcement : QStringList());
    QCOMPARE(logText().contains(kNewFirmwareLine), line);
    QCOMPARE(window()->SendQ9AllButton->isEnabled(), line);
    QCOMPARE(window()->newMCUavailable, mcuNew);
    QCOMPARE(window()->SendQ9Button->isEnabled(), sendEnabled);
    // The comparison reads the start-up mark but leaves it for others to change.
    QCOMPARE(window()->mStartup, startup);
}

void TestFirmwareFolder::mainAnnouncesWithBeepThenNotesThenLineThenButton()
{
    setBothColumns("01.35", "01.36");
    // Enabled in advance so that the last check can tell untouched from switched off.
    window()->SendQ9Button->setEnabled(true);
    // Runs while the message box is up and the comparison is still waiting for it. What it sees is
    // the state between opening the notes and writing the line. The answerer is destroyed in
    // cleanup(), so the hook does not reach other tests.
    m_answerer->whenShown = [this] {
        m_events.append(QString("line %1, button %2")
                            .arg(logText().contains(kNewFirmwareLine) ? "written" : "not yet",
                                 window()->SendQ9AllButton->isEnabled() ? "on" : "off"));
    };

    window()->CheckNewVersion();

    QCOMPARE(m_events, (QStringList{"beep", "message: " + kNotesMissing, "line not yet, button off"}));
    QVERIFY(logText().contains(kNewFirmwareLine));
    QVERIFY(window()->SendQ9AllButton->isEnabled());
    QVERIFY2(window()->SendQ9Button->isEnabled(), "the comparison never disables the send button");
}

void TestFirmwareFolder::comparisonAfterTheLoadClearsTheFlagAndTheButton()
{
    setBothColumns("01.00", "01.00");
    window()->SVGAavailableText->setText("01.36");
    // The first comparison runs quietly under the start-up mark, yet still writes its line once.
    window()->mStartup = true;
    window()->CheckNewVersion();
    QVERIFY(window()->newSVGAavailable);
    QCOMPARE(logText().count(kNewFirmwareLine), 1);

    // Stands in for a finished load: the SVGA row now reads 01.36 on both sides.
    window()->SVGAinstalledText->setText("01.36");
    // With the mark off an announcement would be allowed, so the empty event list at the end shows
    // that there was no reason for one.
    window()->mStartup = false;
    window()->CheckNewVersion();
    QVERIFY(!window()->newSVGAavailable);
    QVERIFY(!window()->SendQ9AllButton->isEnabled());
    // Still one: the second call adds no line, and it does not remove the old one.
    QCOMPARE(logText().count(kNewFirmwareLine), 1);
    QVERIFY(m_events.isEmpty());
}

// ---- release notes ----

void TestFirmwareFolder::missingNotesAreReportedAndNothingStarts_data()
{
    QTest::addColumn<QString>("entry");
    // Empty keeps the folder from init(); the two words are handled in the test body.
    QTest::addColumn<QString>("folderPath");
    QTest::newRow("no notes in the folder") << "q9m0140.hex" << "";
    // The name is looked up with its letter case, unlike firmware names, which match in either
    // case.
    QTest::newRow("notes under another letter case") << "Q9FWNOTES.RTF" << "";
    QTest::newRow("a folder of that name") << "q9fwnotes.rtf/" << "";
    QTest::newRow("no folder set") << "q9fwnotes.rtf" << "none";
    // The notes exist and could be reached from the current directory, so it is the relative path
    // itself that leads to the refusal.
    QTest::newRow("relative folder") << "q9fwnotes.rtf" << "relative";
}

void TestFirmwareFolder::missingNotesAreReportedAndNothingStarts()
{
    QFETCH(QString, entry);
    QFETCH(QString, folderPath);
    makeEntries(m_folder->path(), {entry});
    if (folderPath == "none")
        Globals::m_FolderPath.clear();
    else if (folderPath == "relative")
        Globals::m_FolderPath = QDir::current().relativeFilePath(folder()) + u'/';

    // The result is true although the notes are missing, so it cannot be used to tell whether a
    // viewer was started.
    QVERIFY(window()->ShowReleaseNotes());

    QCOMPARE(m_events, QStringList{"message: " + kNotesMissing});
    // Notes found later start the viewer; once that start has left its
    // trace, a start from the call before would have left one too.
    QTemporaryDir later;
    makeEntries(later.path(), {"q9fwnotes.rtf"});
    Globals::m_FolderPath = later.path() + u'/';
    const QString laterStart = "arg [" + later.filePath("q9fwnotes.rtf") + "]";
    QVERIFY(window()->ShowReleaseNotes());
    // The script runs as a process of its own and may write after the call has returned, so the
    // record is polled.
    QTRY_VERIFY(recordedStarts(m_record).contains(laterStart));
    // Exactly one start with one argument. A start by the first call would have added another
    // "argc" line.
    QCOMPARE(recordedStarts(m_record), (QStringList{"argc 1", laterStart}));
}

void TestFirmwareFolder::notesPathReachesXdgOpenAsOneArgument()
{
    // Blank, dollar, semicolon, quotes and star would each be changed or split by a shell. The
    // path arrives whole only if it is handed over as an argument and not as part of a command
    // line.
    const QString odd = m_folder->filePath("my fw $HOME; 'q' \"x\" *");
    QVERIFY(QDir().mkdir(odd));
    makeEntries(odd, {"q9fwnotes.rtf"});
    Globals::m_FolderPath = odd + u'/';
    const QString expected = "arg [" + odd + "/q9fwnotes.rtf]";

    QVERIFY(window()->ShowReleaseNotes());
    // A second call starts the viewer again rather than relying on the first one.
    QVERIFY(window()->ShowReleaseNotes());

    QTRY_COMPARE(recordedStarts(m_record), (QStringList{"argc 1", expected, "argc 1", expected}));
    QVERIFY(m_events.isEmpty());
}

void TestFirmwareFolder::viewerThatStaysOpenDoesNotHoldUpTheProgram()
{
    const QString pidFile = m_tools.filePath("viewer.pid");
    // A pid file left from before would end the wait below too early and name the wrong process.
    QFile::remove(pidFile);
    // exec puts sleep in the place of the shell under the same pid, so the number written by echo
    // is that of the long-running process. The 30 seconds also bound its life if the test fails
    // before it is stopped.
    installFakeXdgOpen(QStringLiteral("echo $$ > '%1'\nexec sleep 30").arg(pidFile));
    makeEntries(m_folder->path(), {"q9fwnotes.rtf"});

    QElapsedTimer took;
    took.start();
    QVERIFY(window()->ShowReleaseNotes());
    // A call that waited for the viewer would take about 30 seconds, so a limit of 5 tells the two
    // apart with room for a slow machine.
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString("returned after %1 ms").arg(took.elapsed())));

    // The viewer really started and is still running after the call returned.
    QTRY_VERIFY(QFile::exists(pidFile) && QFile(pidFile).size() > 0);
    // The wait above asks for a size above zero because the shell creates the file before echo has
    // written to it.
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t viewer = pid_t(f.readAll().trimmed().toLongLong());
    // Text that is not a number gives 0, and kill() with pid 0 would signal the test's own process
    // group. This check has to come before the calls below.
    QVERIFY(viewer > 0);
    // Signal 0 delivers nothing; a result of 0 says that the process exists.
    QCOMPARE(::kill(viewer, 0), 0);
    ::kill(viewer, SIGTERM);
    // Recorded before the extra command took over, so it is there although the script has not
    // ended.
    QCOMPARE(recordedStarts(m_record).value(0), QString("argc 1"));
}

// Creates the application object before the test object, as widgets need one. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFirmwareFolder)
#include "tst_firmwarefolder.moc"
