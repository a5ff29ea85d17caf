/*
 * Presses the main window's copy button and compares what follows: the log, the server's record of
 * requests, the files in the local folder and the version columns. A test first calls serve() for
 * the server's files and keep() for the local ones, then clicks; the checks stand right after the
 * click because it returns once the download has ended. Whatever must happen in between runs from
 * a timer inside that click, as in whenServerIsAsked(). init() makes new folders, a new server and
 * a simulated Q9 for each row, while the window and the Globals are shared, so what a test changes
 * there has to be set again.
 */
#include "AttachQ9.h"
#include "ClockSpeed.h"
#include "FtpTestServer.h"
#include "ModalDriver.h"
#include "Q9Simulator.h"
#include "TestStartup.h"

#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/ProgramRunner.h"
#include "platform/Quit.h"
#include "platform/SerialPort.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/main/Window1.h"
#include "update/FirmwareServer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// In listings sorted by name this stands before the q9m and q9s files, so the expected folder
// contents below begin with it.
const QString kNotes = QStringLiteral("q9fwnotes.rtf");
const QString kUpToDate = QStringLiteral("Your folder has the most recent Q9 firmware files from Vantrell.");
// The middle of the sentence names the running task; downloadWaitsForAnotherTask() expects the
// same sentence with "the screen capture" in that place.
const QString kRefused = QStringLiteral("Please wait until the firmware download has finished.");
// curl reads [0000-9999] in a URL as a range, here ten thousand names. The second name holds a
// blank, and the third starts like a command-line option.
const QStringList kHostileNames = {"q9m9999[0000-9999].hex", "q9m0200 .hex", "-q9m0200.hex"};
// Listed only: no file can carry a "/" in its name.
const QString kClimbingName = QStringLiteral("q9m0200/../x.hex");

// What the server holds for a name: recognisable, and of the size asked for.
QByteArray serverBytes(const QString& name, int size)
{
    // With the name in the pattern, a file saved under another file's name fails the comparison of
    // contents.
    QByteArray pattern = "server copy of " + name.toUtf8() + '\n';
    QByteArray bytes;
    // Whole patterns are added until the size is reached, then the excess is cut. For q9m0200.hex
    // the pattern has 27 bytes, so 4096 bytes take 152 patterns, 4104 bytes, less the last 8. A
    // size of 0 gives an empty array.
    while (bytes.size() < size)
        bytes += pattern;
    bytes.truncate(size);
    return bytes;
}

// Differs from serverBytes() from the first byte on, so a local file that was overwritten, even in
// part, is noticed.
QByteArray localBytes(const QString& name) { return "local copy of " + name.toUtf8() + '\n'; }

// The class names of the windows on screen.
QStringList visibleWindows()
{
    // topLevelWidgets() also holds windows that are hidden, hence the test for visibility. Class
    // names rather than a count let a failed comparison say which window stayed open.
    QStringList shown;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            shown << QString::fromLatin1(window->metaObject()->className());
    return shown;
}

// The curl processes of this test program, running or ended and not yet reaped.
int curlsOfOurs()
{
    // Kept as text, because the fields of a stat line are compared as text too.
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries of /proc that are no processes have no such file to open, and a process may end
        // between the listing and this line. Both are passed over.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // The name runs from the first "(" to the last ")". In "812 (a) b) S 790" that gives "a)
        // b"; stopping at the first ")" would shift the fields that follow.
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skips ") ", so field 0 is the state and field 1 the parent: "812 (curl) S 790 ..." gives
        // "S" and "790".
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // Adds 1 for a match and 0 otherwise. On a line that is too short value(1) is an empty
        // array, which equals no process number.
        count += line.mid(open + 1, close - open - 1) == "curl" && fields.value(1) == self;
    }
    return count;
}

// False when the file can't be opened, for instance because its folder is missing, or when fewer
// bytes were taken than given. The file is closed on return, before the server or the program
// reads it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A missing file gives "<missing>" rather than nothing, so it can't be taken for an empty one.
// quitWaitsForTheDownload() expects this very text for a file that didn't arrive.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A file on the server with its size.
struct Served {
    QString name;
    // The size a file gets when a test gives just its name; newerFilesAreFetchedWithTheNotes()
    // compares contents with the same 4096.
    int size = 4096;
};

}

// Lets a list of Served be a column of a data table, as in
// brokenTransferKeepsOnlyWholeFiles_data(). It has to stand outside the namespaces and after the
// full definition of Served.
Q_DECLARE_METATYPE(QList<Served>)

// "Copy New Files from Vantrell" with the real curl against a local FTP
// server that the test fills and starts.
class TestFirmwareDownload : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // QTest runs init() and cleanup() around each row of a data table, not just around each test
    // function, so no row sees the folders or the server of the row before.
    void init();
    void cleanup();

    void newerFilesAreFetchedWithTheNotes_data();
    void newerFilesAreFetchedWithTheNotes();
    void hostileNamesAreNeverFetched();
    void slowListingStillGivesTheFirstName();
    void windowAnswersWhileTheServerIsListed_data();
    void windowAnswersWhileTheServerIsListed();
    void serverDownEndsTheDownload();
    void overlongListingEndsTheDownload_data();
    void overlongListingEndsTheDownload();
    void brokenTransferKeepsOnlyWholeFiles_data();
    void brokenTransferKeepsOnlyWholeFiles();
    void verboseLogShowsCurlButNeverItsProgressBar();
    void silentQ9ClearsTheColumnAndSkipsTheComparison();
    void otherTasksWaitForTheDownload_data();
    void otherTasksWaitForTheDownload();
    void downloadWaitsForAnotherTask();
    void quitWaitsForTheDownload_data();
    void quitWaitsForTheDownload();
    void olderQ9IsComparedWithTheFreshFiles_data();
    void olderQ9IsComparedWithTheFreshFiles();

private:
    // Asked for anew each time: the window can be gone after a quit test and another made by
    // init(), so a stored pointer could outlive it.
    Window1* w() const { return Window1::instance(); }
    // Ends in "/", because file names are appended as they are. The log prints the folder in this
    // form, and Globals::m_FolderPath is set to it.
    QString folder() const { return m_parent->filePath(QStringLiteral("Q9_Firmware")) + u'/'; }
    // m_root is the folder the server is started on, so this one is what a client sees as
    // /Q9/firmware, the path in the NLST request.
    QString serverFolder() const { return m_root->filePath(QStringLiteral("Q9/firmware")) + u'/'; }
    // The options go to the server's command line as they stand. Names in listedOnly appear in its
    // listing without a file being written for them.
    void serve(const QList<Served>& files, const QStringList& options = {}, const QStringList& listedOnly = {});
    void serve(const QStringList& names) { serve(namesOnly(names)); }
    static QList<Served> namesOnly(const QStringList& names);
    void keep(const QStringList& names);
    QStringList logLines() const;
    QStringList localFiles() const;
    // The lines of a download that fetched names (none: nothing newer, notes
    // present), for a Q9 that runs its main firmware and needs nothing new.
    QStringList expectedLog(const QStringList& fetched, const QString& result) const;
    void attachQ9();
    // Runs action once, from inside the download, as soon as the server was
    // asked for a file ("RETR") or for its list of names ("NLST").
    void whenServerIsAsked(const QString& command, std::function<void()> action);
    void verifyNothingLeftBeside() const;

    std::unique_ptr<QTemporaryDir> m_root;
    // The firmware folder is the sole entry of this one, so anything a download leaves next to it
    // shows up in verifyNothingLeftBeside().
    std::unique_ptr<QTemporaryDir> m_parent;
    // Made once and kept for the whole run, as PATH names it from initTestCase() on.
    std::unique_ptr<QTemporaryDir> m_tools;
    std::unique_ptr<FtpTestServer> m_server;
    std::unique_ptr<q9sim::Q9Simulator> m_sim;
    std::unique_ptr<QTimer> m_during;
    std::unique_ptr<MessageBoxDriver> m_messages;
    // Beeps, quits, message boxes and, in one test, other windows, in the order they came. Tests
    // compare the whole list, so an event nobody expected fails them.
    QStringList m_events;
    QByteArray m_path;
};

void TestFirmwareDownload::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    QVERIFY(w());
    w()->show();
    // curl's time limits and the device link's waits run 15 times faster;
    // the device link's limits on answers keep time enough for a busy machine.
    Clock::setSpeedupForTests(15, ClockSpeed::kLimits);
    // The two hooks stay in place for the whole run and write to the list that init() empties.
    Beep::setObserverForTests([this] { m_events << "beep"; });
    Quit::setHookForTests([this](int code) { m_events << QStringLiteral("quit %1").arg(code); });
    // The comparison opens the release notes; a stand-in records it.
    m_tools = std::make_unique<QTemporaryDir>();
    const QString opener = m_tools->filePath("xdg-open");
    QVERIFY(writeFile(opener, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n")
                                  .arg(m_tools->filePath("opened"))
                                  .toUtf8()));
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_path = qgetenv("PATH");
    qputenv("PATH", m_tools->path().toLocal8Bit() + ':' + m_path);
}

void TestFirmwareDownload::init()
{
    // After a quit test the main window opens again, from fresh settings
    // rather than those naming the last test's folders.
    if (!Window1::existing()) {
        QVERIFY(TestStartup::prepare());
        QVERIFY(w());
    }
    // Assigning the new folders destroys the old QTemporaryDir objects, which removes the last
    // row's files from disk.
    m_root = std::make_unique<QTemporaryDir>();
    m_parent = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid() && m_parent->isValid());
    QVERIFY(QDir().mkpath(serverFolder()));
    QVERIFY(QDir().mkpath(folder()));
    // Made here but not started: the options differ from test to test, so serve() starts it.
    m_server = std::make_unique<FtpTestServer>();
    Globals::m_FolderPath = folder();
    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    Globals::m_Verbose = false;
    w()->mStartup = false;
    m_events.clear();
    // A message box would hold up the click that opened it for good. This driver answers each with
    // OK and records its text, which then shows in the comparison of m_events.
    m_messages = std::make_unique<MessageBoxDriver>(
        [this](QMessageBox* box) {
            m_events << "message " + box->text();
            box->done(QMessageBox::Ok);
        },
        MessageBoxDriver::EveryBox);
    // Comes after the driver above, so that a message box during the connection is answered as
    // well.
    attachQ9();
    // The connection may have written to the log; expectedLog() starts with the "Connecting to"
    // line, so the field must be empty before the click.
    w()->StatusField->clear();
    w()->CopyNewFilesButton->setEnabled(true);
    // Emptied a second time, to drop what attaching the Q9 may have recorded.
    m_events.clear();
    QFile::remove(m_tools->filePath("opened"));
}

// Runs after a failed test too, so nothing here relies on how far the test came.
void TestFirmwareDownload::cleanup()
{
    // The timer goes first because its action asks m_server for the requests.
    m_during.reset();
    m_messages.reset();
    m_server.reset();
    // The program lets go of the port before the simulator at its other end is destroyed.
    w()->Serial1->close();
    m_sim.reset();
    SerialPort::clearExtraPorts();
    qunsetenv("Q9_FIRMWARE_SERVER");
    if (MyMsgBoxWin* box = MyMsgBoxWin::existing())
        box->close();
    // A download that ended without giving up its claim would make the next test's click be
    // refused; this check reports it at the test that caused it.
    QVERIFY(!BusyGuard::IsBusy());
}

// A Q9 whose every item is at 99.00: no file of the server is newer.
void TestFirmwareDownload::attachQ9()
{
    m_sim = std::make_unique<q9sim::Q9Simulator>();
    QVERIFY(m_sim->start());
    // Revisions are given in hundredths: 9900 is shown as 99.00, as 100 is shown as 01.00 in
    // olderQ9IsComparedWithTheFreshFiles(). FPGA 5 is not among the items set here.
    for (q9sim::Item item : {q9sim::Item::Mcu, q9sim::Item::Svga, q9sim::Item::Fpga0, q9sim::Item::Fpga1,
                             q9sim::Item::Fpga2, q9sim::Item::Fpga3, q9sim::Item::Fpga4})
        m_sim->setRevision(item, 9900);
    QVERIFY(attachQ9AsTtyUSB0(w(), m_sim->slavePath()));
}

QList<Served> TestFirmwareDownload::namesOnly(const QStringList& names)
{
    QList<Served> files;
    for (const QString& name : names)
        files.append({name});
    return files;
}

void TestFirmwareDownload::serve(const QList<Served>& files, const QStringList& options, const QStringList& listedOnly)
{
    for (const Served& file : files)
        QVERIFY(writeFile(serverFolder() + file.name, serverBytes(file.name, file.size)));
    QStringList arguments = options;
    // Each such name becomes a pair of arguments, "--extra-name" and the name.
    for (const QString& name : listedOnly)
        arguments << "--extra-name" << name;
    QVERIFY(m_server->start(m_root->path(), arguments));
    // Has to be set before the click, since this is how the program is pointed at the local
    // server. The address is taken after the start.
    qputenv("Q9_FIRMWARE_SERVER", m_server->address().toUtf8());
}

void TestFirmwareDownload::keep(const QStringList& names)
{
    for (const QString& name : names)
        QVERIFY(writeFile(folder() + name, localBytes(name)));
}

QStringList TestFirmwareDownload::logLines() const
{
    // Skipping empty parts drops the piece after a final line break and any blank lines. "10:15:02
    // Ready" becomes "Ready"; a line shorter than nine characters becomes empty.
    QStringList lines = w()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.mid(9);   // "hh:mm:ss "
    return lines;
}

QStringList TestFirmwareDownload::localFiles() const
{
    // Hidden entries and folders are listed as well, so a partial file under a dotted name would
    // show. The order by name matches the sorted lists the tests compare with.
    return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList TestFirmwareDownload::expectedLog(const QStringList& fetched, const QString& result) const
{
    // Two fetched names give seven lines: this one, two on the connection and the folder, one for
    // each name, the result and "Ready". With none fetched there are three, since the listing by
    // itself doesn't report a connection. The address comes from m_server, so serve() must have
    // run.
    QStringList lines{"Connecting to " + m_server->address() + ". Please be patient, this takes a few seconds."};
    if (!fetched.isEmpty())
        lines << "Connected to Vantrell server." << "Copying files to \"" + folder() + '"';
    for (const QString& name : fetched)
        lines << "Copied \"" + name + "\" from Vantrell";
    lines << result << "Ready";
    return lines;
}

void TestFirmwareDownload::whenServerIsAsked(const QString& command, std::function<void()> action)
{
    m_during = std::make_unique<QTimer>();
    // The timer fires inside the click because the download handles events while it waits. The
    // command and the action are captured by value, as this function has returned by then.
    connect(m_during.get(), &QTimer::timeout, this, [this, command, action] {
        const QStringList requests = m_server->requests();
        // The blank after the command makes sure a whole word is matched, "RETR q9m0200.hex" for
        // "RETR". While there are no requests yet none_of() is true, and the timer goes on.
        if (std::none_of(requests.cbegin(), requests.cend(),
                         [&command](const QString& line) { return line.startsWith(command + u' '); }))
            return;
        // Stopped before the action runs, because the action may handle events itself; the timer
        // would then fire again and run it a second time.
        m_during->stop();
        action();
    });
    m_during->start(10);
}

// Looks at the folder above the firmware folder, hidden entries included: whatever a download puts
// there for its own use must be gone when it ends.
void TestFirmwareDownload::verifyNothingLeftBeside() const
{
    QCOMPARE(QDir(m_parent->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Q9_Firmware"});
}

// ---- what is fetched ----

void TestFirmwareDownload::newerFilesAreFetchedWithTheNotes_data()
{
    QTest::addColumn<QStringList>("onServer");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("available");   // MCU, SVGA, FPGA 0 after the rescan

    // Two items are newer on the server, and the notes come along although a local copy exists,
    // which makes three. The SVGA and FPGA 1 files are equal and stay.
    QTest::newRow("newer MCU and FPGA 0")
        << QStringList{"q9m0200.hex", "q9s0100.hex", "q9f00_0200.bin", "q9f01_0100.bin", kNotes}
        << QStringList{"q9m0100.hex", "q9s0100.hex", "q9f00_0100.bin", "q9f01_0100.bin", kNotes}
        << QStringList{"q9m0200.hex", "q9f00_0200.bin", kNotes} << "Copied 3 files from Vantrell."
        << QStringList{"02.00", "01.00", "02.00"};
    // The server's names are given in reverse to show that their order has no say: MCU, SVGA, FPGA
    // 0 to 4, then the notes. Seven items and the notes make eight files.
    QTest::newRow("every item newer, fetched in table order")
        << QStringList{"q9f04_0200.bin", "q9f03_0200.bin", "q9f02_0200.bin", "q9f01_0200.bin", "q9f00_0200.bin",
                       "q9s0200.hex", "q9m0200.hex", kNotes}
        << QStringList{kNotes}
        << QStringList{"q9m0200.hex", "q9s0200.hex", "q9f00_0200.bin", "q9f01_0200.bin", "q9f02_0200.bin",
                       "q9f03_0200.bin", "q9f04_0200.bin", kNotes}
        << "Copied 8 files from Vantrell." << QStringList{"02.00", "02.00", "02.00"};
    QTest::newRow("nothing newer, notes present: the listing only")
        << QStringList{"q9m0100.hex", kNotes} << QStringList{"q9m0100.hex", kNotes} << QStringList{} << kUpToDate
        << QStringList{"01.00", "missing", "missing"};
    // Fetching the notes alone doesn't count as new firmware: the result line is the up-to-date
    // one, not a count of files.
    QTest::newRow("nothing newer, notes missing: the notes alone")
        << QStringList{"q9m0100.hex", kNotes} << QStringList{"q9m0100.hex"} << QStringList{kNotes} << kUpToDate
        << QStringList{"01.00", "missing", "missing"};
    QTest::newRow("equal revisions") << QStringList{"q9m0136.hex", "q9s0101.hex", kNotes}
                                     << QStringList{"q9m0136.hex", "q9s0101.hex", kNotes} << QStringList{}
                                     << kUpToDate << QStringList{"01.36", "01.01", "missing"};
    QTest::newRow("older on the server") << QStringList{"q9m0120.hex", kNotes} << QStringList{"q9m0136.hex", kNotes}
                                         << QStringList{} << kUpToDate << QStringList{"01.36", "missing", "missing"};
    // Fetched although the same name is there already, and its local copy is replaced. The last
    // column stays "missing" throughout because it covers just the MCU, the SVGA and FPGA 0.
    QTest::newRow("FPGA 5 whenever listed")
        << QStringList{"q9f05_0100.bin", kNotes} << QStringList{"q9f05_0100.bin", kNotes}
        << QStringList{"q9f05_0100.bin", kNotes} << "Copied 2 files from Vantrell."
        << QStringList{"missing", "missing", "missing"};
    // An item without a local file counts as older than whatever the server has.
    QTest::newRow("item missing locally") << QStringList{"q9s0101.hex", kNotes} << QStringList{}
                                          << QStringList{"q9s0101.hex", kNotes} << "Copied 2 files from Vantrell."
                                          << QStringList{"missing", "01.01", "missing"};
    // The server lists capitals first: of two equal revisions the first listed is fetched.
    QTest::newRow("first of equal revisions")
        << QStringList{"q9m0135.hex", "q9m0136.hex", "Q9M0136.HEX", kNotes} << QStringList{"q9m0135.hex", kNotes}
        << QStringList{"Q9M0136.HEX", kNotes} << "Copied 2 files from Vantrell."
        << QStringList{"01.36", "missing", "missing"};
}

void TestFirmwareDownload::newerFilesAreFetchedWithTheNotes()
{
    QFETCH(QStringList, onServer);
    QFETCH(QStringList, local);
    QFETCH(QStringList, fetched);
    QFETCH(QString, result);
    QFETCH(QStringList, available);
    serve(onServer);
    keep(local);

    w()->CopyNewFilesButton->click();

    QCOMPARE(logLines(), expectedLog(fetched, result));
    // The order counts too: retrieved() must name the files in the order they were asked for.
    QCOMPARE(m_server->retrieved(), fetched);
    // One curl run for the listing, one for the fetch.
    QCOMPARE(m_server->connections(), fetched.isEmpty() ? 1 : 2);
    for (const QString& name : fetched)
        QCOMPARE(readFile(folder() + name), serverBytes(name, 4096));
    for (const QString& name : local)
        if (!fetched.contains(name))
            QCOMPARE(readFile(folder() + name), localBytes(name));
    // The notes can be both local and fetched but stand once in the folder, hence the removal of
    // duplicates before sorting.
    QStringList expectedFiles = local + fetched;
    expectedFiles.removeDuplicates();
    expectedFiles.sort();
    QCOMPARE(localFiles(), expectedFiles);
    verifyNothingLeftBeside();
    // The rescan shows what arrived; the Q9 was read again.
    QCOMPARE((QStringList{w()->MCUavailableText->text(), w()->SVGAavailableText->text(),
                          w()->FPGA0availableText->text()}),
             available);
    QCOMPARE(w()->MCUinstalledText->text(), QString("99.00"));
    QCOMPARE(w()->FPGA4installedText->text(), QString("99.00"));
    QVERIFY(w()->CopyNewFilesButton->isEnabled());
    // With the simulated Q9 at 99.00 nothing is newer than what it runs, so there is no beep and
    // no message box.
    QVERIFY(m_events.isEmpty());
}

void TestFirmwareDownload::hostileNamesAreNeverFetched()
{
    // Each would be the newest MCU file if its name were taken as it stands.
    serve(namesOnly(QStringList{"q9m0150.hex", kNotes} + kHostileNames), {}, {kClimbingName});
    QVERIFY(writeFile(m_root->filePath("Q9/x.hex"), "outside the firmware folder"));
    keep({"q9m0100.hex", kNotes});

    w()->CopyNewFilesButton->click();

    // 01.50 is fetched although higher numbers, 02.00 and 99.99, stand in the hostile names: those
    // are left out before the newest is chosen.
    QCOMPARE(m_server->retrieved(), (QStringList{"q9m0150.hex", kNotes}));
    QCOMPARE(logLines(), expectedLog({"q9m0150.hex", kNotes}, "Copied 2 files from Vantrell."));
    QCOMPARE(localFiles(), (QStringList{"q9fwnotes.rtf", "q9m0100.hex", "q9m0150.hex"}));
    verifyNothingLeftBeside();
    QCOMPARE(w()->MCUavailableText->text(), QString("01.50"));

    // With nothing but hostile names newer, nothing at all is fetched.
    QVERIFY(QFile::remove(serverFolder() + "q9m0150.hex"));
    // The log is emptied so that the second download can be compared with a full expectedLog() of
    // its own.
    w()->StatusField->clear();
    w()->CopyNewFilesButton->click();
    // retrieved() still holds the names of the first download; the unchanged list shows that the
    // second one added none.
    QCOMPARE(m_server->retrieved(), (QStringList{"q9m0150.hex", kNotes}));
    QCOMPARE(logLines(), expectedLog({}, kUpToDate));
}

void TestFirmwareDownload::slowListingStillGivesTheFirstName()
{
    // curl draws its bar while it waits; the first listed name follows it.
    serve(namesOnly({"q9f00_0200.bin", "q9m0200.hex", kNotes}), {"--listing-delay", "1.2"});
    keep({"q9f00_0100.bin", "q9m0100.hex", kNotes});

    w()->CopyNewFilesButton->click();

    // q9f00_0200.bin is the first name in the listing but the second to be fetched. If it were
    // lost behind the progress bar, it would be missing here.
    QCOMPARE(m_server->retrieved(), (QStringList{"q9m0200.hex", "q9f00_0200.bin", kNotes}));
    QCOMPARE(logLines(), expectedLog({"q9m0200.hex", "q9f00_0200.bin", kNotes}, "Copied 3 files from Vantrell."));
}

void TestFirmwareDownload::windowAnswersWhileTheServerIsListed_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("nothing pressed") << QString();
    QTest::newRow("Check Versions Now") << "GetRevButton";
    QTest::newRow("second download") << "CopyNewFilesButton";
}

void TestFirmwareDownload::windowAnswersWhileTheServerIsListed()
{
    QFETCH(QString, action);
    serve(namesOnly({"q9m0200.hex", kNotes}), {"--listing-delay", "1.5"});
    keep({"q9m0100.hex", kNotes});

    // A timer of the window's own keeps firing while the server has not answered yet.
    int ticksWhileListing = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        // Counts just the time in which the listing's curl runs; ticks during the later fetch are
        // left out.
        if (!w()->bGettingDIR || !w()->MyShell->IsRunning())
            return;
        ++ticksWhileListing;
        // The count passes 5 once, so the press comes once, some 100 ms into the wait. click()
        // does nothing on a disabled button, which is why the handler is called directly.
        if (ticksWhileListing == 5 && action == "CopyNewFilesButton")
            w()->CopyNewFilesButton_Action();   // disabled; its handler still refuses
        else if (ticksWhileListing == 5 && !action.isEmpty())
            w()->findChild<QPushButton*>(action)->click();
    });
    // 1.5 s at 20 ms a tick allows at most about 75 ticks; asking for 20 leaves room for a busy
    // machine.
    tick.start(20);
    w()->CopyNewFilesButton->click();
    tick.stop();

    // 1.5 s of waiting at 20 ms a tick; a frozen window counts none.
    QVERIFY2(ticksWhileListing >= 20, qPrintable(QString::number(ticksWhileListing)));
    QStringList lines = logLines();
    QCOMPARE(lines.count(kRefused), action.isEmpty() ? 0 : 1);
    QCOMPARE(m_events, action.isEmpty() ? QStringList() : QStringList{"beep"});
    // The refusal may land between any two lines of the download, so it is counted first and then
    // taken out before the rest is compared.
    lines.removeAll(kRefused);
    // The listing's result is the same as without the wait.
    QCOMPARE(lines.join('\n'), expectedLog({"q9m0200.hex", kNotes}, "Copied 2 files from Vantrell.").join('\n'));
    // A single request for the list shows that the refused press did not start a download of its
    // own.
    QCOMPARE(m_server->requests().count("NLST /Q9/firmware"), 1);
}

// ---- failures ----

void TestFirmwareDownload::serverDownEndsTheDownload()
{
    // A port nobody listens on any more.
    serve(QStringList{"q9m0200.hex", kNotes});
    // Taken while the server still runs, because the log goes on naming it after the stop.
    const QString address = m_server->address();
    m_server->stop();
    keep({"q9m0100.hex"});

    w()->CopyNewFilesButton->click();

    // 7 is curl's exit status for a connection that could not be made. The log ends with this
    // line, without the "Ready" that follows a failed transfer.
    QCOMPARE(logLines(), (QStringList{"Connecting to " + address + ". Please be patient, this takes a few seconds.",
                                      "Unable to connect to Vantrell server. Error: 7"}));
    QVERIFY(w()->CopyNewFilesButton->isEnabled());
    QCOMPARE(localFiles(), QStringList{"q9m0100.hex"});
    verifyNothingLeftBeside();
}

void TestFirmwareDownload::overlongListingEndsTheDownload_data()
{
    QTest::addColumn<qint64>("listingBytes");
    QTest::addColumn<bool>("fetched");
    // The filler is added to the real names, so half the limit leaves room for both, while one
    // byte past it is too much whatever else is listed.
    QTest::newRow("half the limit") << FirmwareServer::kListingLimitBytes / 2 << true;
    QTest::newRow("one byte past the limit") << FirmwareServer::kListingLimitBytes + 1 << false;
    QTest::newRow("three times the limit") << 3 * FirmwareServer::kListingLimitBytes << false;
}

void TestFirmwareDownload::overlongListingEndsTheDownload()
{
    QFETCH(qint64, listingBytes);
    QFETCH(bool, fetched);
    serve(namesOnly({"q9m0200.hex", kNotes}), {"--listing-filler", QString::number(listingBytes)});
    keep({"q9m0100.hex", kNotes});

    w()->CopyNewFilesButton->click();

    QVERIFY(w()->CopyNewFilesButton->isEnabled());
    if (fetched) {
        QCOMPARE(m_server->retrieved(), (QStringList{"q9m0200.hex", kNotes}));
        QCOMPARE(logLines(), expectedLog({"q9m0200.hex", kNotes}, "Copied 2 files from Vantrell."));
        return;
    }
    QCOMPARE(logLines(), (QStringList{"Connecting to " + m_server->address()
                                          + ". Please be patient, this takes a few seconds.",
                                      "Unable to read Vantrell server's file list: it is too long."}));
    // The overlong listing does name a newer MCU file, yet nothing is fetched from it.
    QCOMPARE(m_server->retrieved(), QStringList());
    QCOMPARE(localFiles(), (QStringList{kNotes, "q9m0100.hex"}));
    verifyNothingLeftBeside();
}

void TestFirmwareDownload::brokenTransferKeepsOnlyWholeFiles_data()
{
    QTest::addColumn<QList<Served>>("onServer");
    QTest::addColumn<QStringList>("serverOptions");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("whole");      // fetched and kept
    QTest::addColumn<int>("curlCode");
    QTest::addColumn<QString>("mcuAvailable");

    // The sizes below are chosen around this cut: files of up to 50000 bytes arrive whole, those
    // of 200000 break off.
    const QStringList cut{"--cut-after", "100000"};
    QTest::newRow("connection dropped in the MCU file")
        << QList<Served>{{"q9m0200.hex", 200000}, {kNotes, 1000}} << cut << QStringList{"q9m0100.hex", kNotes}
        << QStringList{} << 18 << "01.00";
    // The MCU file was complete before the connection dropped, so it is kept and the rescan shows
    // 02.00. 18 is curl's exit status for a file that arrived in part.
    QTest::newRow("connection dropped in the second file")
        << QList<Served>{{"q9m0200.hex", 50000}, {"q9s0200.hex", 200000}, {kNotes, 1000}} << cut
        << QStringList{"q9m0100.hex", "q9s0100.hex", kNotes} << QStringList{"q9m0200.hex"} << 18 << "02.00";
    // Fetched with newer firmware and cut off: the notes already there stay whole.
    QTest::newRow("connection dropped in the notes, local notes kept")
        << QList<Served>{{"q9m0200.hex", 1000}, {kNotes, 200000}} << cut << QStringList{"q9m0100.hex", kNotes}
        << QStringList{"q9m0200.hex"} << 18 << "02.00";
    // Nothing is newer here, so the notes are the one file asked for. Broken off, they leave no
    // trace in the folder.
    QTest::newRow("connection dropped in the notes fetched alone")
        << QList<Served>{{"q9m0100.hex", 1000}, {kNotes, 200000}} << cut << QStringList{"q9m0100.hex"}
        << QStringList{} << 18 << "01.00";
}

void TestFirmwareDownload::brokenTransferKeepsOnlyWholeFiles()
{
    QFETCH(QList<Served>, onServer);
    QFETCH(QStringList, serverOptions);
    QFETCH(QStringList, local);
    QFETCH(QStringList, whole);
    QFETCH(int, curlCode);
    QFETCH(QString, mcuAvailable);
    serve(onServer, serverOptions);
    keep(local);

    w()->CopyNewFilesButton->click();

    const QStringList lines = logLines();
    const QString failure = QStringLiteral("Copy from Vantrell server failed. Error: %1").arg(curlCode);
    QVERIFY2(lines.contains(failure), qPrintable(lines.join('\n')));
    // Matches "Copied 2 files from Vantrell." but not the line for a single file, which has a
    // quoted name in place of the number and may well appear before the failure.
    const QRegularExpression countLine(QStringLiteral("^Copied \\d+ files from Vantrell\\.$"));
    for (const QString& line : lines)
        QVERIFY2(!countLine.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(lines.last(), QString("Ready"));
    // Only files that arrived whole stand in the folder; the notes there are kept.
    QStringList expectedFiles = local + whole;
    // No row names a file both as local and as whole, so no duplicates need to be removed here.
    expectedFiles.sort();
    QCOMPARE(localFiles(), expectedFiles);
    for (const Served& file : onServer)
        if (whole.contains(file.name))
            QCOMPARE(readFile(folder() + file.name), serverBytes(file.name, file.size));
    // In the last row there were no local notes; the comparison of the folder's contents has
    // already shown that none appeared.
    if (local.contains(kNotes))
        QCOMPARE(readFile(folder() + kNotes), localBytes(kNotes));
    verifyNothingLeftBeside();
    QCOMPARE(w()->MCUavailableText->text(), mcuAvailable);
    QVERIFY(w()->CopyNewFilesButton->isEnabled());
}

void TestFirmwareDownload::verboseLogShowsCurlButNeverItsProgressBar()
{
    // Set for this test alone; init() puts it back to false.
    Globals::m_Verbose = true;
    serve(QStringList{"q9m0200.hex", kNotes});
    keep({"q9m0100.hex"});

    w()->CopyNewFilesButton->click();

    const QStringList lines = logLines();
    // In curl's verbose output ">" marks what was sent to the server and "<" what came back.
    QVERIFY2(lines.contains("> RETR q9m0200.hex"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("< 226 Transfer complete."));
    // curl connects twice per file (commands and data); the user is told once.
    QCOMPARE(lines.count("Connected to Vantrell server."), 1);
    QVERIFY(lines.indexOf("Connected to Vantrell server.") < lines.indexOf("> RETR q9m0200.hex"));
    // The device link's traces carry its commands; curl's lines are the rest.
    for (const QString& line : lines)
        if (!line.startsWith("Send ") && !line.startsWith("Response "))
            QVERIFY2(!line.contains('#'), qPrintable(line));
    QCOMPARE(lines.last(), QString("Ready"));
}

// ---- one task at a time ----

void TestFirmwareDownload::otherTasksWaitForTheDownload_data()
{
    // The object names of the buttons, by which findChild() looks them up. "FolderPath" and
    // "CopyNewFilesButton" are handled on their own in the test.
    QTest::addColumn<QString>("action");
    QTest::newRow("Check Versions Now") << "GetRevButton";
    QTest::newRow("Default folder") << "DefaultButton";
    QTest::newRow("Browse") << "BrowseButton";
    QTest::newRow("typed folder") << "FolderPath";
    QTest::newRow("Test Communications") << "TestCommunicationsButton";
    QTest::newRow("second download") << "CopyNewFilesButton";
}

void TestFirmwareDownload::otherTasksWaitForTheDownload()
{
    QFETCH(QString, action);
    serve({{"q9m0200.hex", 20000}, {kNotes, 1000}}, {"--throttle", "40000"});
    keep({"q9m0100.hex", kNotes});
    QTemporaryDir other;
    // Whatever opens a window is recorded and shut.
    ModalDriver dialogs(ModalDriver::Modal, [this](QWidget* modal) {
        // A window that opens adds an entry to m_events, so the comparison with a lone "beep"
        // fails. It is closed at once, as its own event loop would otherwise hold up the test.
        m_events << QString("window ") + modal->metaObject()->className();
        modal->close();
    }, 20000);

    // Stays false if the timer never ran the action or curl had ended by then. Without it a test
    // in which nothing was pressed in time could pass unnoticed.
    bool duringTransfer = false;
    whenServerIsAsked("RETR", [&] {
        duringTransfer = w()->MyShell->IsRunning();
        if (action == "FolderPath") {
            // An existing folder, so its path is not what keeps Globals::m_FolderPath from
            // changing; the refusal is.
            w()->FolderPath->setText(other.path());
            QTest::keyClick(w()->FolderPath, Qt::Key_Return);
        } else if (action == "CopyNewFilesButton") {
            // The button is disabled; its handler still refuses.
            w()->CopyNewFilesButton_Action();
        } else {
            w()->findChild<QPushButton*>(action)->click();
        }
    });
    w()->CopyNewFilesButton->click();

    QVERIFY(duringTransfer);
    QStringList lines = logLines();
    QCOMPARE(lines.count(kRefused), 1);
    lines.removeAll(kRefused);
    QCOMPARE(lines.join('\n'), expectedLog({"q9m0200.hex", kNotes}, "Copied 2 files from Vantrell.").join('\n'));
    QCOMPARE(m_events, QStringList{"beep"});
    QCOMPARE(Globals::m_FolderPath, folder());
    QCOMPARE(m_server->requests().count("NLST /Q9/firmware"), 1);
    QVERIFY(!MyMsgBoxWin::existing() || !MyMsgBoxWin::existing()->isVisible());
    // The window is shared by the rows, so the typed path is taken out of the field again.
    w()->FolderPath->setText(folder());
}

void TestFirmwareDownload::downloadWaitsForAnotherTask()
{
    serve(QStringList{"q9m0200.hex", kNotes});
    {
        // The claim lasts until the closing brace, after the click. Its text is the one the
        // refusal puts into its sentence.
        const BusyGuard::Scope capture(QStringLiteral("the screen capture"));
        w()->CopyNewFilesButton->click();
    }
    QCOMPARE(logLines(), QStringList{"Please wait until the screen capture has finished."});
    // The refusal comes before curl is started: the server was never contacted.
    QCOMPARE(m_server->connections(), 0);
    QVERIFY(w()->CopyNewFilesButton->isEnabled());
}

void TestFirmwareDownload::quitWaitsForTheDownload_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("during");   // the request the server is answering
    QTest::addColumn<QStringList>("serverOptions");
    QTest::addColumn<bool>("arrives");

    const QStringList slowTransfer{"--throttle", "40000"};
    const QStringList slowListing{"--listing-delay", "1.5"};
    QTest::newRow("File > Quit during a slow transfer") << "quit" << "RETR" << slowTransfer << true;
    QTest::newRow("close box during a slow transfer") << "close" << "RETR" << slowTransfer << true;
    // The server stops sending, so the transfer can't finish by itself; the window has to stay
    // until curl gives up.
    QTest::newRow("File > Quit during a stalled transfer") << "quit" << "RETR" << QStringList{"--stall-after", "1"}
                                                           << false;
    // The listing's wait handles events, the quit among them.
    QTest::newRow("File > Quit during a slow listing") << "quit" << "NLST" << slowListing << true;
    QTest::newRow("close box during a slow listing") << "close" << "NLST" << slowListing << true;
}

void TestFirmwareDownload::quitWaitsForTheDownload()
{
    QFETCH(QString, how);
    QFETCH(QString, during);
    QFETCH(QStringList, serverOptions);
    QFETCH(bool, arrives);
    serve({{"q9m0200.hex", 20000}, {kNotes, 1000}}, serverOptions);
    keep({"q9m0100.hex"});

    bool shownAfterQuit = false;
    bool whileAsked = false;
    int curlsWhileAsked = 0;
    whenServerIsAsked(during, [&] {
        // bGettingDIR must be true while the list is fetched and false during a file transfer, so
        // the flag is compared with the phase the row asks for.
        whileAsked = w()->MyShell->IsRunning() && w()->bGettingDIR == (during == "NLST");
        // Counted before the quit is asked for. The 1 expected later also shows that curlsOfOurs()
        // finds a running curl, without which the 0 at the end would prove nothing.
        curlsWhileAsked = curlsOfOurs();
        if (how == "quit")
            w()->FileQuit()->trigger();
        else
            w()->close();
        // Read right after the request to quit: the window must still be there, as the download is
        // not over.
        shownAfterQuit = w()->isVisible();
    });
    w()->CopyNewFilesButton->click();

    QVERIFY(whileAsked);
    QVERIFY(shownAfterQuit);
    // The window closed once the download had ended, not before; no window
    // is left, which ends the program.
    QVERIFY(!w()->isVisible());
    QCOMPARE(visibleWindows(), QStringList());
    // With this property on, which is Qt's default, the closing of the last visible window ends
    // the application.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    const QStringList lines = logLines();
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), QString("Ready"));
    QCOMPARE(m_server->requests().count("NLST /Q9/firmware"), 1);
    // The stall limit ended the stalled transfer.
    QVERIFY2(lines.contains("Copy from Vantrell server failed. Error: 28") == !arrives, qPrintable(lines.join('\n')));
    // No curl is left, and only whole files stand in the folder.
    QCOMPARE(curlsWhileAsked, 1);
    QVERIFY(!w()->MyShell->IsRunning());
    QCOMPARE(curlsOfOurs(), 0);
    // In order of name, as localFiles() gives them. After the stall neither the MCU file nor the
    // notes are there.
    const QStringList whole = arrives ? QStringList{kNotes, "q9m0100.hex", "q9m0200.hex"} : QStringList{"q9m0100.hex"};
    QCOMPARE(localFiles(), whole);
    QCOMPARE(readFile(folder() + "q9m0200.hex"), arrives ? serverBytes("q9m0200.hex", 20000) : QByteArray("<missing>"));
    verifyNothingLeftBeside();
    // The rows share the window, and the next one checks that it is still visible after the quit
    // is asked for.
    w()->show();
}

// ---- afterwards ----

void TestFirmwareDownload::silentQ9ClearsTheColumnAndSkipsTheComparison()
{
    // No answer comes, so the limits may pass quickly.
    const ClockSpeed::Scoped silent(Clock::speedup(), ClockSpeed::kUnansweredLimits);
    m_sim->setSilent(true);
    serve(QStringList{"q9m0200.hex", kNotes});
    keep({"q9m0100.hex"});
    // Flags only the comparison would change.
    w()->newMCUavailable = false;
    w()->SendQ9AllButton->setEnabled(false);

    w()->CopyNewFilesButton->click();

    QStringList expected = expectedLog({"q9m0200.hex", kNotes}, "Copied 2 files from Vantrell.");
    // Goes in just before the last line: expectedLog() gives seven lines here, so the new one
    // takes index 6 and "Ready" moves to 7.
    expected.insert(expected.size() - 1, "Q9 is not responding.");
    QCOMPARE(logLines(), expected);
    for (QLabel* installed : {w()->MCUinstalledText, w()->SVGAinstalledText, w()->FPGA0installedText,
                              w()->FPGA1installedText, w()->FPGA2installedText, w()->FPGA3installedText,
                              w()->FPGA4installedText})
        QCOMPARE(installed->text(), QString("--"));
    // This column comes from the files in the folder, so it is brought up to date even though the
    // Q9 doesn't answer.
    QCOMPARE(w()->MCUavailableText->text(), QString("02.00"));
    QVERIFY(!w()->newMCUavailable);
    QVERIFY(!w()->SendQ9AllButton->isEnabled());
    QVERIFY(w()->CopyNewFilesButton->isEnabled());
}

void TestFirmwareDownload::olderQ9IsComparedWithTheFreshFiles_data()
{
    QTest::addColumn<bool>("bootLoader");
    QTest::addColumn<QString>("stateLine");
    QTest::addColumn<QStringList>("events");

    // Newer firmware for a Q9 in its main firmware: a beep and the fresh notes.
    QTest::newRow("main firmware") << false << "New firmware is available for your Q9" << QStringList{"beep"};
    // No beep in the boot loader, although the newer MCU file is flagged there as well.
    QTest::newRow("boot loader") << true << "Q9 boot loader is waiting for firmware load." << QStringList{};
}

void TestFirmwareDownload::olderQ9IsComparedWithTheFreshFiles()
{
    QFETCH(bool, bootLoader);
    QFETCH(QString, stateLine);
    QFETCH(QStringList, events);
    // Puts the MCU at 01.00 in place of the 99.00 from attachQ9(), so the fetched 02.00 is newer
    // than what the Q9 runs.
    m_sim->setRevision(q9sim::Item::Mcu, 100);
    if (bootLoader)
        m_sim->setMode(q9sim::Mode::BootLoader);
    serve(QStringList{"q9m0200.hex", kNotes});
    keep({"q9m0100.hex"});

    w()->CopyNewFilesButton->click();

    const QStringList lines = logLines();
    // Up to the count line; then what the device link and the comparison say.
    QCOMPARE(lines.mid(0, 6), expectedLog({"q9m0200.hex", kNotes}, "Copied 2 files from Vantrell.").mid(0, 6));
    QVERIFY2(lines.contains(stateLine), qPrintable(lines.join('\n')));
    QCOMPARE(lines.last(), QString("Ready"));
    QCOMPARE(w()->MCUavailableText->text(), QString("02.00"));
    QVERIFY(w()->newMCUavailable);
    QCOMPARE(m_events, events);
    if (!bootLoader) {
        QCOMPARE(w()->MCUinstalledText->text(), QString("01.00"));
        // With the MCU at 01.00 this column shows "N/A", although the simulator's SVGA item is
        // still set to 99.00.
        QCOMPARE(w()->SVGAinstalledText->text(), QString("N/A"));
        QVERIFY(w()->SendQ9AllButton->isEnabled());
        QTRY_COMPARE(readFile(m_tools->filePath("opened")).trimmed(), (folder() + kNotes).toUtf8());
    }
}

// Makes a QApplication, which the widgets used here can't do without.
QTEST_MAIN(TestFirmwareDownload)
#include "tst_firmwaredownload.moc"
