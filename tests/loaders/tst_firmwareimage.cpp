// The firmware file's bytes and the readers the passes get, without a
// device: what is read, what is refused unread, and what a reader sees.

#include "LargeFiles.h"

#include "loaders/FirmwareImage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

using Outcome = FirmwareImage::Outcome;
Q_DECLARE_METATYPE(Outcome)

namespace {

QByteArray readAll(FirmwareImage::Reader reader)
{
    QByteArray bytes;
    char c = 0;
    while (reader.getChar(&c))
        bytes += c;
    return bytes;
}

}

class TestFirmwareImage : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void fileIsReadOrRefused_data();
    void fileIsReadOrRefused();
    void fileLargerThanItsBoundIsNotRead();
    void fileThatReadsShorterThanItsLengthIsRefused();
    void noMemoryForTheBytesEndsTheReadOnly();
    void everyReaderStartsAtTheFirstByte();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestFirmwareImage::fileIsReadOrRefused_data()
{
    QTest::addColumn<QString>("name");      // in the test's folder; empty: none is made
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<Outcome>("outcome");
    const QByteArray file = ":00000001FF\r\n" + QByteArray(100, 'x');
    QTest::newRow("as long as the bound") << "f.hex" << file << qint64(file.size()) << Outcome::Read;
    QTest::newRow("shorter than the bound") << "f.hex" << file << qint64(file.size() + 1) << Outcome::Read;
    QTest::newRow("empty") << "f.hex" << QByteArray() << qint64(10) << Outcome::Read;
    QTest::newRow("one byte longer than the bound") << "f.hex" << file << qint64(file.size() - 1)
                                                     << Outcome::TooLarge;
    QTest::newRow("missing") << QString() << QByteArray() << qint64(10) << Outcome::NotAFile;
    QTest::newRow("a folder") << "." << QByteArray() << qint64(10) << Outcome::NotAFile;
}

void TestFirmwareImage::fileIsReadOrRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, bound);
    QFETCH(Outcome, outcome);
    if (!name.isEmpty() && name != ".") {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QFile earlier(path("earlier.hex"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    QCOMPARE(earlier.write("earlier"), 7);
    earlier.close();
    FirmwareImage image;
    // What an earlier file left is gone whatever becomes of this one.
    QCOMPARE(image.read(earlier.fileName(), 100), Outcome::Read);
    QCOMPARE(image.bytes(), QByteArray("earlier"));

    QCOMPARE(image.read(path(name.isEmpty() ? "none.hex" : name), bound), outcome);
    QCOMPARE(image.bytes(), outcome == Outcome::Read ? bytes : QByteArray());
    if (outcome == Outcome::Read || outcome == Outcome::TooLarge)
        QCOMPARE(image.fileLength(), qint64(bytes.size()));
}

void TestFirmwareImage::fileLargerThanItsBoundIsNotRead()
{
    // 3 GB, sparse: nothing of it is on the disk, and a read would fill
    // memory with it.
    const qint64 length = 3LL << 30;
    QVERIFY(LargeFiles::write(path("huge.bin"), QByteArray(), length));
    const LargeFiles::PeakMemoryRise peak;
    FirmwareImage image;
    QCOMPARE(image.read(path("huge.bin"), 33553920), Outcome::TooLarge);
    QCOMPARE(image.fileLength(), length);
    QVERIFY(image.bytes().isEmpty());
    QVERIFY2(peak.bytes() < 64 << 20, qPrintable(QString::number(peak.bytes())));
}

// A file that says it is longer than it reads: a sysfs file is 4,096 bytes
// long and holds a line.
void TestFirmwareImage::fileThatReadsShorterThanItsLengthIsRefused()
{
    const QString sysfs = LargeFiles::shorterThanItsLength();
    if (sysfs.isEmpty())
        QSKIP("no sysfs file that reads shorter than its length");
    QVERIFY(QFile::link(sysfs, path("short.hex")));
    FirmwareImage image;
    QCOMPARE(image.read(path("short.hex"), 1 << 20), Outcome::Unreadable);
    QVERIFY(image.bytes().isEmpty());
}

// In a process of its own whose address space leaves no room for the file.
void TestFirmwareImage::noMemoryForTheBytesEndsTheReadOnly()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer ends a process that runs out of memory itself");
#endif
    constexpr qint64 kLength = 256 << 20;
    QVERIFY(LargeFiles::write(path("big.bin"), QByteArray(), kLength));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int code = 100;
        try {
            // The address space in use now and 64 MB more.
            QFile statm("/proc/self/statm");
            qint64 pages = 0;
            if (statm.open(QIODevice::ReadOnly))
                pages = statm.readAll().split(' ').value(0).toLongLong();
            const rlim_t limit = rlim_t(pages * sysconf(_SC_PAGESIZE) + (64 << 20));
            const rlimit as{limit, limit};
            if (pages > 0 && setrlimit(RLIMIT_AS, &as) == 0) {
                FirmwareImage image;
                const Outcome outcome = image.read(path("big.bin"), kLength);
                code = int(outcome) + (image.bytes().isEmpty() ? 0 : 10);
            }
        } catch (...) {
            code = 101;   // what the program would have died of
        }
        _exit(code);
    }
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < 30000)
        QTest::qSleep(20);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the reading process did not end");
    }
    QCOMPARE(ended, child);
    QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
    QCOMPARE(WEXITSTATUS(status), int(Outcome::OutOfMemory));
}

void TestFirmwareImage::everyReaderStartsAtTheFirstByte()
{
    const QByteArray bytes = "0123456789";
    QFile f(path("f.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    FirmwareImage image;
    QCOMPARE(image.read(f.fileName(), 100), Outcome::Read);

    FirmwareImage::Reader first = image.reader();
    char block[4];
    QCOMPARE(first.read(block, 4), qint64(4));
    QCOMPARE(QByteArray(block, 4), QByteArray("0123"));
    // A second pass is not moved by the first, nor the first by it.
    QCOMPARE(readAll(image.reader()), bytes);
    QCOMPARE(first.read(block, 4), qint64(4));
    QCOMPARE(QByteArray(block, 4), QByteArray("4567"));
    QCOMPARE(first.read(block, 4), qint64(2));
    QVERIFY(first.atEnd());
    QCOMPARE(first.read(block, 4), qint64(0));

    // A reader keeps what it reads when the load lets the image go.
    FirmwareImage::Reader kept = image.reader();
    image.clear();
    QCOMPARE(kept.size(), bytes.size());
    QCOMPARE(readAll(kept), bytes);
    QVERIFY(readAll(image.reader()).isEmpty());

    // A reader no pass was given is at its end.
    FirmwareImage::Reader none;
    char c = 0;
    QVERIFY(none.atEnd());
    QVERIFY(!none.getChar(&c));
    QCOMPARE(none.read(block, 4), qint64(0));
}

QTEST_APPLESS_MAIN(TestFirmwareImage)
#include "tst_firmwareimage.moc"
