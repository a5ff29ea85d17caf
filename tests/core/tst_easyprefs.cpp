/*
 * Drives the static EasyPrefs settings store against real files in a throwaway directory and
 * checks both the getters' answers and the exact bytes written back. The usual path is that
 * writeFile() seeds the file, InitPrefFile() loads it into the static lists prefNames and
 * prefItems, setters change the lists, and WritePrefsFile() puts them on disk for readFile() to
 * fetch. The lists and prefFile outlive a test, so init() must reset them and set XDG_CONFIG_HOME
 * before InitPrefFile() is called. The format pinned down here is plain text, a key on one line
 * and its value on the next.
 */
#include "app/EasyPrefs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {
// The leading dot makes the file hidden, so the directory listings below need QDir::Hidden to see
// it.
const QString kFileName = QStringLiteral(".Q9UtilPrefs");
}

// QTest runs init() before and cleanup() after each test, and again for each row of a _data()
// table, so no row sees the file of another.
class TestEasyPrefs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunCreatesEmptyFileThenWritesKeysInOrder();
    void keysIgnoreLetterCaseAndKeepTheirFirstSpelling();
    void duplicateKeyFirstWinsAndBothAreWrittenBack();
    void oddLineCounts_data();
    void oddLineCounts();
    void numbers_data();
    void numbers();
    void booleans_data();
    void booleans();
    void failedRewriteKeepsTheOldFile();
    void valueWithALineBreakKeepsTheOldValue_data();
    void valueWithALineBreakKeepsTheOldValue();
    void valueSavedAtCloseReturnsWhateverTheLineEnds_data();
    void valueSavedAtCloseReturnsWhateverTheLineEnds();

private:
    QString path() const { return QDir(m_home->path()).filePath(kFileName); }
    void writeFile(const QByteArray& bytes);
    QByteArray readFile() const;

    // Owns the directory and deletes it with its contents on reset. It is null outside init() and
    // cleanup(), so path() may only be called between them.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestEasyPrefs::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
    EasyPrefs::prefFile.clear();
    // Slot 0 of both lists is an empty placeholder and real entries start at 1. That is why the
    // size checks below expect the number of entries plus one.
    EasyPrefs::prefNames = QStringList{QString()};
    EasyPrefs::prefItems = QStringList{QString()};
}

void TestEasyPrefs::cleanup()
{
    m_home.reset();
}

// A failed QVERIFY in here leaves only this helper, and the calling test goes on. The bytes are
// flushed when f is destroyed on return, so InitPrefFile() can read them straight afterwards.
void TestEasyPrefs::writeFile(const QByteArray& bytes)
{
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray TestEasyPrefs::readFile() const
{
    QFile f(path());
    // The marker text keeps an absent file apart from an empty one, which the first-run test
    // relies on.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestEasyPrefs::firstRunCreatesEmptyFileThenWritesKeysInOrder()
{
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::prefFile, path());
    QVERIFY(QFile::exists(path()));
    QCOMPARE(readFile(), QByteArray());
    QCOMPARE(EasyPrefs::GetPrefString("PortField", "/dev/ttyUSB0"), QString("/dev/ttyUSB0"));

    // The file must list keys in the order they were first set, whatever their type. The empty
    // PortName still takes up a line; without it Verbose would be read as the value of PortName.
    EasyPrefs::SetPrefBoolean("PortCheck", false);
    EasyPrefs::SetPrefString("PortField", "/dev/ttyUSB1");
    EasyPrefs::SetPrefNumber("winLEFT", 40);
    EasyPrefs::SetPrefNumber("Tab", 1);
    EasyPrefs::SetPrefString("PortName", "");
    EasyPrefs::SetPrefBoolean("Verbose", true);
    QVERIFY(EasyPrefs::WritePrefsFile());
    QCOMPARE(readFile(), QByteArray("PortCheck\nfalse\nPortField\n/dev/ttyUSB1\nwinLEFT\n40\nTab\n1\n"
                                    "PortName\n\nVerbose\ntrue\n"));

    // The next run reads back what this one wrote.
    EasyPrefs::prefNames = QStringList{QString()};
    // With both lists back to the placeholder, the values below can only come from the file.
    EasyPrefs::prefItems = QStringList{QString()};
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::GetPrefString("PortField", ""), QString("/dev/ttyUSB1"));
    QCOMPARE(EasyPrefs::GetPrefNumber("winLEFT", 0), qint64(40));
    QCOMPARE(EasyPrefs::GetPrefBoolean("Verbose", false), true);
    // An empty stored value counts as present, so the default "x" is not used.
    QCOMPARE(EasyPrefs::GetPrefString("PortName", "x"), QString());
    // Six keys and the placeholder make 7.
    QCOMPARE(EasyPrefs::prefNames.size(), 7);
    // No temporary file is left beside the settings.
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{kFileName});
}

void TestEasyPrefs::keysIgnoreLetterCaseAndKeepTheirFirstSpelling()
{
    writeFile("Verbose\nTRUE\nPortCheck\nfalse\n");
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::GetPrefBoolean("verbose", false), true);
    // Finds the entry loaded as PortCheck and replaces its value in place, so no third key appears
    // and the spelling from the file is written back.
    EasyPrefs::SetPrefString("portcheck", "true");
    QCOMPARE(EasyPrefs::GetPrefBoolean("PORTCHECK", false), true);
    QVERIFY(EasyPrefs::WritePrefsFile());
    QCOMPARE(readFile(), QByteArray("Verbose\nTRUE\nPortCheck\ntrue\n"));
}

void TestEasyPrefs::duplicateKeyFirstWinsAndBothAreWrittenBack()
{
    writeFile("Tab\n1\nTab\n2\n");
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::GetPrefNumber("Tab", 0), qint64(1));
    // Lookup stops at the first match for setting as well as for reading: only the first pair
    // changes to 3, and the second keeps its 2.
    EasyPrefs::SetPrefNumber("tab", 3);
    QVERIFY(EasyPrefs::WritePrefsFile());
    QCOMPARE(readFile(), QByteArray("Tab\n3\nTab\n2\n"));
}

void TestEasyPrefs::oddLineCounts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<int>("entries");
    // Three lines make one pair and a key whose value is missing. The value is taken as empty and
    // written out as an empty line, so the rewritten file has an even number of lines.
    QTest::newRow("last key without value") << QByteArray("A\n1\nB\n") << QByteArray("A\n1\nB\n\n") << 2;
    // The extra empty line is kept as a key with no name and an empty value, hence two empty lines
    // after the rewrite.
    QTest::newRow("one extra empty line") << QByteArray("A\n1\n\n") << QByteArray("A\n1\n\n\n") << 2;
    QTest::newRow("no final line end") << QByteArray("A\n1") << QByteArray("A\n1\n") << 1;
}

void TestEasyPrefs::oddLineCounts()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, rewritten);
    QFETCH(int, entries);
    writeFile(file);
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::prefNames.size(), entries + 1);
    QCOMPARE(EasyPrefs::prefItems.size(), entries + 1);
    QCOMPARE(EasyPrefs::GetPrefString("A", ""), QString("1"));
    QVERIFY(EasyPrefs::WritePrefsFile());
    QCOMPARE(readFile(), rewritten);
}

void TestEasyPrefs::numbers_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << QByteArray("42") << qint64(42);
    QTest::newRow("letters give 0") << QByteArray("abc") << qint64(0);
    // Fractions are cut toward zero, not rounded: 12.7 gives 12, and -3.9 gives -3 where rounding
    // down would give -4.
    QTest::newRow("12.7 cut to 12") << QByteArray("12.7") << qint64(12);
    QTest::newRow("-3.9 cut to -3") << QByteArray("-3.9") << qint64(-3);
    QTest::newRow("empty gives 0") << QByteArray("") << qint64(0);
    // A number too large for qint64 stops at the maximum instead of wrapping round.
    QTest::newRow("huge saturates") << QByteArray("99999999999999999999999") << std::numeric_limits<qint64>::max();
}

void TestEasyPrefs::numbers()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint64, value);
    writeFile("Tab\n" + stored + "\n");
    EasyPrefs::InitPrefFile(kFileName);
    // The default 7 is no row's expected value, so the 0 for "abc" or an empty text shows that a
    // stored value never falls back to the default.
    QCOMPARE(EasyPrefs::GetPrefNumber("Tab", 7), value);
    QCOMPARE(EasyPrefs::GetPrefNumber("Absent", 7), qint64(7));
    EasyPrefs::SetPrefNumber("Neg", -5);
    QCOMPARE(EasyPrefs::GetPrefString("Neg", ""), QString("-5"));
    QCOMPARE(EasyPrefs::GetPrefNumber("Neg", 0), qint64(-5));
}

void TestEasyPrefs::booleans_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("value");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    // Of the texts tried here only "true", in either letter case, reads as true; the others give
    // false, not the default.
    QTest::newRow("yes is not true") << QByteArray("yes") << false;
    QTest::newRow("1 is not true") << QByteArray("1") << false;
}

void TestEasyPrefs::booleans()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, value);
    writeFile("Verbose\n" + stored + "\n");
    EasyPrefs::InitPrefFile(kFileName);
    // A stored value wins over the caller's default, also a default of true.
    QCOMPARE(EasyPrefs::GetPrefBoolean("Verbose", true), value);
    QCOMPARE(EasyPrefs::GetPrefBoolean("Absent", true), true);
    QCOMPARE(EasyPrefs::GetPrefBoolean("Absent", false), false);
}

void TestEasyPrefs::failedRewriteKeepsTheOldFile()
{
    const QByteArray old = "PortName\nttyUSB0\nVerbose\ntrue\n";
    writeFile(old);
    EasyPrefs::InitPrefFile(kFileName);
    // Far longer than the 1024 bytes allowed below, so the rewrite cannot fit, while the old file
    // is well within them.
    EasyPrefs::SetPrefString("Macro1Command", QString(4096, u'x'));

    // A file size limit makes the write fail part-way, as a full disk would;
    // it holds for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so a process without privileges can
    // raise the soft one again.
    rlimit small = saved;
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = EasyPrefs::WritePrefsFile();
    // The limit holds for the whole process, so it is lifted before the checks: a failing check
    // returns at once and would leave later tests under it.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    QVERIFY(!written);
    QCOMPARE(readFile(), old);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{kFileName});

    // Once space is back the same settings are written whole.
    QVERIFY(EasyPrefs::WritePrefsFile());
    // The failed write did not lose the setting in memory; the new key follows the old content,
    // which is unchanged byte for byte.
    QVERIFY(readFile().startsWith(old + "Macro1Command\nxxxx"));
}

void TestEasyPrefs::valueWithALineBreakKeepsTheOldValue_data()
{
    QTest::addColumn<QString>("value");
    // A line break inside a value would add a line to the file and shift every pair after it, so
    // such a value must be refused, wherever the break stands.
    QTest::newRow("LF") << QString("/home/a\nb/");
    QTest::newRow("CR") << QString("/home/a\rb/");
    QTest::newRow("CR LF at the end") << QString("echo\r\n");
}

void TestEasyPrefs::valueWithALineBreakKeepsTheOldValue()
{
    QFETCH(QString, value);
    writeFile("FolderPath\n/home/old/\nTab\n2\n");
    EasyPrefs::InitPrefFile(kFileName);
    EasyPrefs::SetPrefString("FolderPath", value);
    // For a key that does not exist yet the refusal must also leave no entry behind, not even one
    // with an empty value.
    EasyPrefs::SetPrefString("Macro1Command", value);
    QCOMPARE(EasyPrefs::GetPrefString("FolderPath", ""), QString("/home/old/"));
    QVERIFY(EasyPrefs::WritePrefsFile());
    // Every later key still pairs with its own value.
    QCOMPARE(readFile(), QByteArray("FolderPath\n/home/old/\nTab\n2\n"));
}

void TestEasyPrefs::valueSavedAtCloseReturnsWhateverTheLineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    // The same two pairs with none to three carriage returns before each line feed; all must load
    // alike.
    QTest::newRow("LF") << QByteArray("Tab\n2\nPortName\nttyUSB0\n");
    QTest::newRow("CR LF") << QByteArray("Tab\r\n2\r\nPortName\r\nttyUSB0\r\n");
    QTest::newRow("CR CR LF") << QByteArray("Tab\r\r\n2\r\r\nPortName\r\r\nttyUSB0\r\r\n");
    QTest::newRow("CR CR CR LF") << QByteArray("Tab\r\r\r\n2\r\r\r\nPortName\r\r\r\nttyUSB0\r\r\r\n");
}

void TestEasyPrefs::valueSavedAtCloseReturnsWhateverTheLineEnds()
{
    QFETCH(QByteArray, file);
    writeFile(file);
    EasyPrefs::InitPrefFile(kFileName);
    // A carriage return left on the key would make "Tab" unknown: this would give 0, and the set
    // below would add a second Tab instead of changing the first.
    QCOMPARE(EasyPrefs::GetPrefNumber("Tab", 0), qint64(2));
    QCOMPARE(EasyPrefs::GetPrefString("PortName", ""), QString("ttyUSB0"));

    // Close: the program stores its own keys and writes the file.
    EasyPrefs::SetPrefNumber("Tab", 3);
    QVERIFY(EasyPrefs::WritePrefsFile());
    QCOMPARE(readFile(), QByteArray("Tab\n3\nPortName\nttyUSB0\n"));

    // Next start.
    EasyPrefs::prefNames = QStringList{QString()};
    EasyPrefs::prefItems = QStringList{QString()};
    EasyPrefs::InitPrefFile(kFileName);
    QCOMPARE(EasyPrefs::GetPrefNumber("Tab", 0), qint64(3));
}

QTEST_GUILESS_MAIN(TestEasyPrefs)
#include "tst_easyprefs.moc"
