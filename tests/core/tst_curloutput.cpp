/*
 * Checks how curl's output is read and how curl's arguments are built for the firmware download.
 * CleanListing frees a folder listing from the progress bar, NewestListed picks the highest
 * revision among the names that fit one item, and TakeLines and BinaryModeName follow the output
 * of a running fetch. The remaining tests cover the server's address, which an environment
 * variable can replace, and the time limits. Both the variable and the clock's speed-up belong to
 * the whole process, so a test that changes one sets it back.
 */
#include "platform/Clock.h"
#include "update/CurlOutput.h"
#include "update/FirmwareServer.h"

#include <QTest>

class TestCurlOutput : public QObject {
    Q_OBJECT
private slots:
    void firmwareNames_data();
    void firmwareNames();
    void newestListed_data();
    void newestListed();
    void listingLosesTheProgressBar_data();
    void listingLosesTheProgressBar();
    void fetchOutputIsTakenInWholeLines();
    void listingOutputIsTakenWhole();
    void binaryModeName_data();
    void binaryModeName();
    void serverAddress_data();
    void serverAddress();
    void timeLimitsFollowTheClock();
};

// A name counts when it is the prefix, then one or more of the digits 0 to 9, then the extension,
// in either case and with nothing before, between or after.
void TestCurlOutput::firmwareNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("firmware");

    QTest::newRow("mcu") << "q9m0136.hex" << "q9m" << ".hex" << true;
    QTest::newRow("upper case") << "Q9M0136.HEX" << "q9m" << ".hex" << true;
    QTest::newRow("fpga") << "q9f03_0102.bin" << "q9f03_" << ".bin" << true;
    QTest::newRow("one digit") << "q9s7.hex" << "q9s" << ".hex" << true;
    QTest::newRow("no digits") << "q9m.hex" << "q9m" << ".hex" << false;
    // curl expands brackets and braces in an address, so this one name would turn into ten
    // thousand requests.
    QTest::newRow("glob range") << "q9m9999[0000-9999].hex" << "q9m" << ".hex" << false;
    QTest::newRow("glob set") << "q9m{0200,0300}.hex" << "q9m" << ".hex" << false;
    QTest::newRow("parent folder") << "q9m0200/../x.hex" << "q9m" << ".hex" << false;
    QTest::newRow("inner blank") << "q9m0200 .hex" << "q9m" << ".hex" << false;
    // A leading minus could make curl take the name for an option.
    QTest::newRow("option") << "-q9m0200.hex" << "q9m" << ".hex" << false;
    QTest::newRow("sign") << "q9m+200.hex" << "q9m" << ".hex" << false;
    QTest::newRow("decimal point") << "q9m02.00.hex" << "q9m" << ".hex" << false;
    QTest::newRow("other extension") << "q9m0200.bin" << "q9m" << ".hex" << false;
    QTest::newRow("other item") << "q9s0200.hex" << "q9m" << ".hex" << false;
    QTest::newRow("fpga 1 is not fpga 0") << "q9f01_0200.bin" << "q9f00_" << ".bin" << false;
    QTest::newRow("carriage return") << "q9m0200.hex\r" << "q9m" << ".hex" << false;
    // U+0663 is a digit in Unicode but not in ASCII, so a test such as QChar::isDigit would let it
    // through.
    QTest::newRow("non-ASCII digit") << QString("q9m02\u0663.hex") << "q9m" << ".hex" << false;
}

void TestCurlOutput::firmwareNames()
{
    QFETCH(QString, name);
    QFETCH(QString, prefix);
    QFETCH(QString, extension);
    QFETCH(bool, firmware);
    QCOMPARE(CurlOutput::IsFirmwareName(name, prefix, extension), firmware);
}

// The index is the place in the listing and -1 means that nothing fits; the digits are returned as
// written, with their leading zeros.
void TestCurlOutput::newestListed_data()
{
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("digits");

    QTest::newRow("first of equal values wins")
        << QStringList{"q9m0135.hex", "q9m0136.hex", "Q9M0136.HEX"} << "q9m" << ".hex" << 1 << "0136";
    // Here the carriage return is trimmed off before the name is judged, though the name test by
    // itself refuses it.
    QTest::newRow("CR LF list") << QStringList{"q9fwnotes.rtf\r", "q9m0140.hex\r", "q9m0139.hex\r", ""} << "q9m"
                                << ".hex" << 1 << "0140";
    QTest::newRow("padded entries") << QStringList{"  q9s0101.hex  "} << "q9s" << ".hex" << 0 << "0101";
    QTest::newRow("hostile names are passed over")
        << QStringList{"q9m9999[0000-9999].hex", "q9m0200/../x.hex", "q9m0200 .hex", "-q9m0200.hex", "q9m0150.hex"}
        << "q9m" << ".hex" << 4 << "0150";
    QTest::newRow("only hostile names") << QStringList{"q9m9999[0000-9999].hex", "q9m0200 .hex"} << "q9m" << ".hex"
                                        << -1 << "";
    QTest::newRow("revision 0 is no file") << QStringList{"q9m0000.hex"} << "q9m" << ".hex" << -1 << "";
    // 10000 is above the 9999 that a revision can show and is worth 0, so the lower 0120 wins.
    QTest::newRow("beyond 99.99 is no revision") << QStringList{"q9m10000.hex", "q9m0120.hex"} << "q9m" << ".hex"
                                                 << 1 << "0120";
    // The item number is part of the prefix, so the higher revision of FPGA 4 does not compete.
    QTest::newRow("fpga 5") << QStringList{"q9f04_0300.bin", "q9f05_0100.bin"} << "q9f05_" << ".bin" << 1 << "0100";
    QTest::newRow("empty listing") << QStringList{""} << "q9m" << ".hex" << -1 << "";
}

void TestCurlOutput::newestListed()
{
    QFETCH(QStringList, listing);
    QFETCH(QString, prefix);
    QFETCH(QString, extension);
    QFETCH(int, index);
    QFETCH(QString, digits);
    QString found;
    QCOMPARE(int(CurlOutput::NewestListed(listing, prefix, extension, &found)), index);
    QCOMPARE(found, digits);
}

// The "#" signs and the percentage go, a carriage return becomes a line feed, and the ends are
// trimmed. Since curl redraws its bar with carriage returns, this puts a name that follows the bar
// directly on a line of its own. Scraps such as "O-" may stay, as they fit no firmware name.
void TestCurlOutput::listingLosesTheProgressBar_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("listing");

    QTest::newRow("bar before the names")
        << "\r#################################### 100.0%\nq9m0136.hex\nq9fwnotes.rtf\n\n" << "q9m0136.hex\nq9fwnotes.rtf";
    // Both characters of the line end become line feeds, which leaves an empty entry between the
    // names.
    QTest::newRow("CR LF names") << "q9m0136.hex\r\nq9s0101.hex\r\n" << "q9m0136.hex\n\nq9s0101.hex";
    // What curl 7.88 printed for a server that took over a second to list.
    QTest::newRow("first name after the redrawn bar")
        << "#=#=#       \r##O#-#       \r##O=#  #     \rq9fwnotes.rtf\nq9m0200.hex\n\n"
        << "==       \nO-       \nO=       \nq9fwnotes.rtf\nq9m0200.hex";
    QTest::newRow("nothing listed") << "\r######## 100.0%\n" << "";
}

void TestCurlOutput::listingLosesTheProgressBar()
{
    QFETCH(QString, output);
    QFETCH(QString, listing);
    QCOMPARE(CurlOutput::CleanListing(output), listing);
}

// Output arrives in pieces cut anywhere. The unfinished end stays in data and is joined to the
// next piece, so "< 150 Open" and "ing BINARY mode" come out as one line.
void TestCurlOutput::fetchOutputIsTakenInWholeLines()
{
    QString data;
    QCOMPARE(CurlOutput::TakeLines(data, "* Connected to 127.0.0.1 (127.0.0.1) port 21 (#0)\n< 150 Open", false),
             QStringList{"* Connected to 127.0.0.1 (127.0.0.1) port 21 (#0)"});
    QCOMPARE(data, QString("< 150 Open"));
    QCOMPARE(CurlOutput::TakeLines(data, "ing BINARY mode\n", false), QStringList{"< 150 Opening BINARY mode"});
    QCOMPARE(data, QString());
    QCOMPARE(CurlOutput::TakeLines(data, "\n\n", false), (QStringList{"", ""}));
}

// With the last argument true, the new text replaces what data held, its last line needs no line
// feed, and data keeps the full text.
void TestCurlOutput::listingOutputIsTakenWhole()
{
    QString data = "left over";
    QCOMPARE(CurlOutput::TakeLines(data, "a\nb", true), (QStringList{"a", "b"}));
    QCOMPARE(data, QString("a\nb"));
}

void TestCurlOutput::binaryModeName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("announces");
    QTest::addColumn<QString>("name");

    QTest::newRow("curl's reply line") << "< 150 Opening BINARY mode data connection for q9m0136.hex (4096 bytes)."
                                       << true << "q9m0136.hex";
    QTest::newRow("small letters") << "< 150 opening binary mode data connection for q9s0101.hex (1 bytes)." << true
                                   << "q9s0101.hex";
    // The name is the ninth field when the line is split at single blanks. A second blank adds an
    // empty field and moves "for" into that place.
    QTest::newRow("two blanks make an empty field")
        << "< 150  Opening BINARY mode data connection for q9m0136.hex" << true << "for";
    QTest::newRow("too short") << "< 150 Opening BINARY mode data" << false << "";
    QTest::newRow("other reply") << "< 150 File status okay. About to open data connection." << false << "";
}

void TestCurlOutput::binaryModeName()
{
    QFETCH(QString, line);
    QFETCH(bool, announces);
    QFETCH(QString, name);
    const std::optional<QString> found = CurlOutput::BinaryModeName(line);
    QCOMPARE(found.has_value(), announces);
    // An empty optional must not be dereferenced, so the name is compared only where one is
    // expected.
    if (announces)
        QCOMPARE(*found, name);
}

void TestCurlOutput::serverAddress_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("address");

    QTest::newRow("unset") << QByteArray() << FirmwareServer::kDefaultAddress;
    QTest::newRow("blank") << QByteArray("  ") << FirmwareServer::kDefaultAddress;
    QTest::newRow("other server") << QByteArray("ftp://127.0.0.1:2121") << "ftp://127.0.0.1:2121";
    // The slash has to go because the path appended to the address starts with one.
    QTest::newRow("trailing slash") << QByteArray("ftp://mirror.example/") << "ftp://mirror.example";
}

void TestCurlOutput::serverAddress()
{
    QFETCH(QByteArray, variable);
    // A null array stands for an unset variable, while the blank row sets the variable to spaces;
    // both must lead to the default address.
    QFETCH(QString, address);
    if (variable.isNull())
        qunsetenv(FirmwareServer::kAddressVariable);
    else
        qputenv(FirmwareServer::kAddressVariable, variable);
    QCOMPARE(FirmwareServer::Address(), address);
    QCOMPARE(FirmwareServer::FileLocation(FirmwareServer::Address(), "q9m0136.hex"), address + "/Q9/firmware/q9m0136.hex");
    qunsetenv(FirmwareServer::kAddressVariable);
}

void TestCurlOutput::timeLimitsFollowTheClock()
{
    const QStringList real = FirmwareServer::ListingArguments("ftp://h");
    // An option's value is the argument right after it. If the option were missing, indexOf would
    // give -1 and argument 0 would be compared instead.
    QCOMPARE(real.at(real.indexOf("--connect-timeout") + 1), QString::number(FirmwareServer::kConnectSeconds));
    QCOMPARE(real.at(real.indexOf("--speed-time") + 1), QString::number(FirmwareServer::kStallSeconds));
    // The closing slash makes curl list the folder rather than fetch a file.
    QCOMPARE(real.last(), QString("ftp://h/Q9/firmware/"));

    // The limits are worked out when the arguments are built, so the speed-up has to be set around
    // that call; at 1000 both must come out as 3 seconds.
    Clock::setSpeedupForTests(1000);
    const QStringList fast = FirmwareServer::FetchArguments("ftp://h", {"q9m0136.hex", "q9fwnotes.rtf"});
    Clock::setSpeedupForTests(1);
    QCOMPARE(fast.at(fast.indexOf("--connect-timeout") + 1), QString("3"));
    QCOMPARE(fast.at(fast.indexOf("--speed-time") + 1), QString("3"));
    // curl applies -O to one address, so each file needs its own to be saved under its name.
    QCOMPARE(fast.mid(fast.size() - 4), (QStringList{"-O", "ftp://h/Q9/firmware/q9m0136.hex", "-O",
                                                     "ftp://h/Q9/firmware/q9fwnotes.rtf"}));
}

QTEST_GUILESS_MAIN(TestCurlOutput)
#include "tst_curloutput.moc"
