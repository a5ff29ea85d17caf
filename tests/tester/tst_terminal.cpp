/*
 * Drives the Command Tester page of the real main window with simulated keys and clicks, while a
 * simulated Q9 answers on the serial port. init() connects the simulator, shows the page and
 * empties terminal and field; cleanup() disconnects again. Typed text is checked on both sides, as
 * bytes the simulator heard and as echo in the terminal. Data the other way is awaited with the
 * QTRY macros, since it reaches the terminal only while the event loop runs.
 */
#include "TesterFixture.h"

#include "platform/Clock.h"
#include "platform/TextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

using TesterFixture::w;

namespace {
constexpr int kTesterPage = 3;
// Not quite black: answers are checked against QColor(Qt::black), so a colour check can tell the
// echo from what the device sent.
const QColor kEchoColour(8, 0, 8);

QTextEdit* terminal() { return w()->TesterTermField; }
QString terminalText() { return terminal()->toPlainText(); }
}

// The "Command Tester" terminal against a simulated Q9: what goes on the
// wire, what the terminal shows, and who gets arriving data.
class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedCommandGoesOutTrimmed_data();
    void typedCommandGoesOutTrimmed();
    void otherKeysStayWithTheField();
    void answerFollowsTheEchoInBlack();
    void receivedBytesShowWithEscapes_data();
    void receivedBytesShowWithEscapes();
    void dataStaysInThePortUnlessTheTerminalMayShowIt_data();
    void dataStaysInThePortUnlessTheTerminalMayShowIt();
    void longTerminalDropsItsOldestText();
    void portStaysOpenThroughAFloodReadAsItArrives();
    void clearEmptiesTheTerminalOnly();

private:
    std::unique_ptr<q9sim::Q9Simulator> m_sim;
};

// mStartup has to be false before the first test, since the terminal shows no arriving data while
// it is set.
void TestTerminal::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    w()->show();
    QVERIFY(!w()->mStartup);
}

void TestTerminal::init()
{
    QVERIFY(TesterFixture::connect(m_sim));
    TesterFixture::showPage(kTesterPage);
    terminal()->clear();
    w()->TesterField->clear();
    QApplication::clipboard()->setText("untouched");
}

void TestTerminal::cleanup()
{
    // A failed check leaves a test at once, so the start-up row may not reach its own reset of
    // mStartup. Left set, it would keep data out of the terminal in the tests that follow.
    w()->mStartup = false;
    TesterFixture::disconnect(m_sim);
}

void TestTerminal::typedCommandGoesOutTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("echo");
    // The key's character ends the echo; CR shows as a line break.
    QTest::newRow("Return sends the command alone") << "#RVM;" << int(Qt::Key_Return) << QByteArray("#RVM;")
                                                    << "\n#RVM;\n";
    QTest::newRow("Return trims blanks, the echo keeps them")
        << "  #RVM;  " << int(Qt::Key_Return) << QByteArray("#RVM;") << "\n  #RVM;  \n";
    // Command and key character are trimmed as one text. Character 3 is not white space, so it
    // shields the two blanks before it: only the leading blanks go, and 8 bytes are sent. The CR
    // of Return is white space and goes with the blanks.
    QTest::newRow("Enter keeps trailing blanks and sends 3")
        << "  #RVM;  " << int(Qt::Key_Enter) << QByteArray("#RVM;  \x03") << QString("\n  #RVM;  ") + QChar(3);
    // Nothing goes on the wire, yet the echo still has its leading line break and the key's CR,
    // hence two line ends.
    QTest::newRow("Return in an empty field sends nothing") << "" << int(Qt::Key_Return) << QByteArray() << "\n\n";
    QTest::newRow("Return after blanks only sends nothing")
        << "   " << int(Qt::Key_Return) << QByteArray() << "\n   \n";
    QTest::newRow("no terminator is added") << "#RVS" << int(Qt::Key_Return) << QByteArray("#RVS") << "\n#RVS\n";
}

void TestTerminal::typedCommandGoesOutTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QByteArray, wire);
    QFETCH(QString, echo);
    // The device's answers would follow the echo; this is about the echo alone.
    m_sim->setSilent(true);
    QTest::keyClicks(w()->TesterField, typed);
    QTest::keyClick(w()->TesterField, Qt::Key(key));

    QCOMPARE(TesterFixture::heard(*m_sim), wire);
    QCOMPARE(terminalText(), echo);
    QVERIFY(w()->TesterField->text().isEmpty());
    // The whole echo, line end and key character included, in the echo colour.
    for (int i = 0; i < echo.size(); ++i)
        QCOMPARE(TesterFixture::colourAt(terminal(), i), kEchoColour);
    QCOMPARE(terminal()->textCursor().position(), int(echo.size()));
}

void TestTerminal::otherKeysStayWithTheField()
{
    QTest::keyClicks(w()->TesterField, "#RVM;");
    QTest::keyClick(w()->TesterField, Qt::Key_Tab);
    QTest::keyClick(w()->TesterField, Qt::Key_Escape);
    QCOMPARE(TesterFixture::heard(*m_sim), QByteArray());
    QCOMPARE(w()->TesterField->text(), QString("#RVM;"));
    QVERIFY(terminalText().isEmpty());
}

void TestTerminal::answerFollowsTheEchoInBlack()
{
    QTest::keyClicks(w()->TesterField, "#RVM;");
    QTest::keyClick(w()->TesterField, Qt::Key_Return);
    QTRY_COMPARE(terminalText(), QString("\n#RVM;\n#RVM01.36;"));
    // The echo is 1 + 5 + 1 = 7 characters long, so the ten characters of the answer stand at
    // positions 7 to 16.
    const int answerStart = int(QString("\n#RVM;\n").size());
    for (int i = answerStart; i < terminalText().size(); ++i)
        QCOMPARE(TesterFixture::colourAt(terminal(), i), QColor(Qt::black));
    // A refused command shows the device's refusal the same way.
    QTest::keyClicks(w()->TesterField, "#XYZ;");
    QTest::keyClick(w()->TesterField, Qt::Key_Return);
    QTRY_COMPARE(terminalText(), QString("\n#RVM;\n#RVM01.36;\n#XYZ;\n#;"));
}

void TestTerminal::receivedBytesShowWithEscapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF") << QByteArray("OK\r\n") << "OK\\xD\\xA";
    // The length is needed: without it the array would end at the leading zero byte and be empty.
    QTest::newRow("0, 127 and 255") << QByteArray("\x00\x7F\xFF", 3) << "\\x0\\x7F\\xFF";
    QTest::newRow("blank and tilde") << QByteArray("a ~b") << "a ~b";
    QTest::newRow("UTF-8 bytes one by one") << QByteArray("\xC3\xA9") << "\\xC3\\xA9";
}

void TestTerminal::receivedBytesShowWithEscapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    m_sim->sendUnasked(bytes);
    QTRY_COMPARE(terminalText(), shown);
}

void TestTerminal::dataStaysInThePortUnlessTheTerminalMayShowIt_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("startingUp");
    QTest::newRow("Firmware page") << 1 << false;
    QTest::newRow("Capture Image page") << 4 << false;
    QTest::newRow("Command Tester page during start-up") << kTesterPage << true;
}

void TestTerminal::dataStaysInThePortUnlessTheTerminalMayShowIt()
{
    QFETCH(int, page);
    QFETCH(bool, startingUp);
    TesterFixture::showPage(page);
    w()->mStartup = startingUp;
    m_sim->sendUnasked("#RVM01.36;");
    // That nothing shows cannot be polled for, so the test waits a fixed time in which the data
    // can arrive and be handled.
    QTest::qWait(200);
    QVERIFY(terminalText().isEmpty());
    // Left for the exchange that polls for it.
    QCOMPARE(w()->Serial1->lookAhead(), QByteArray("#RVM01.36;"));

    // Shown with the next data that arrives while the terminal may show it.
    w()->mStartup = false;
    TesterFixture::showPage(kTesterPage);
    // These two bytes only trigger the display. The waiting ten bytes must come out first, then CR
    // and LF as escapes.
    m_sim->sendUnasked("\r\n");
    QTRY_COMPARE(terminalText(), QString("#RVM01.36;\\xD\\xA"));
}

// The text put in is 32,001 characters long. Once "latest" shows, the 16,000 oldest must be gone
// and the 16,001 newer ones whole; the two parts use different letters, so a cut one character off
// either way would show.
void TestTerminal::longTerminalDropsItsOldestText()
{
    const QString oldest(16000, u'o');
    const QString newer(16001, u'n');
    TextArea::AppendText(terminal(), oldest + newer);
    // textCursor() returns a copy, so moving it has no effect on the widget until setTextCursor()
    // hands it back.
    QTextCursor end = terminal()->textCursor();
    end.movePosition(QTextCursor::End);
    terminal()->setTextCursor(end);

    m_sim->sendUnasked("latest");
    QTRY_VERIFY(terminalText().endsWith("latest"));
    QCOMPARE(terminalText(), newer + "latest");

    // Below the limit nothing is cut.
    m_sim->sendUnasked("!");
    QTRY_COMPARE(terminalText(), newer + "latest!");
}

void TestTerminal::portStaysOpenThroughAFloodReadAsItArrives()
{
    // Read as it arrives, a stream leaves the port's read notifications
    // finding data a read has already taken; the line must stay up.
    constexpr int kFlood = 60000;
    m_sim->sendUnasked(QByteArray(kFlood, 'A'));
    // The flood is over when the simulator has sent it whole, the port holds nothing more and the
    // terminal ends in its letters. Only a tail of 200 is compared, as a long terminal drops its
    // oldest text.
    QTRY_VERIFY_WITH_TIMEOUT(terminalText().endsWith(QString(200, u'A')) && !w()->Serial1->bytesAvailable()
                                 && m_sim->sent().size() == kFlood,
                             20000);
    QTest::qWait(100);
    QVERIFY(w()->Serial1->isOpen());
    // Starts the simulator's record afresh, so that the wait below is met by the command typed
    // now.
    m_sim->clearReceived();
    QTest::keyClicks(w()->TesterField, "#RVM;");
    QTest::keyClick(w()->TesterField, Qt::Key_Return);
    QVERIFY(m_sim->waitForReceived("#RVM;", 1000));
    QTRY_VERIFY(terminalText().endsWith("#RVM01.36;"));
}

void TestTerminal::clearEmptiesTheTerminalOnly()
{
    // A silent device keeps the last comparison to the echo alone; an answer to #RVM; would follow
    // it.
    m_sim->setSilent(true);
    terminal()->setPlainText("old answers");
    w()->TesterField->setText("#RVM;");
    QTest::mouseClick(w()->ClearButton, Qt::LeftButton);
    QVERIFY(terminalText().isEmpty());
    QCOMPARE(w()->TesterField->text(), QString("#RVM;"));
    QCOMPARE(TesterFixture::heard(*m_sim), QByteArray());
    // The next echo starts with a line end: the first line stays empty.
    QTest::keyClick(w()->TesterField, Qt::Key_Return);
    QCOMPARE(terminalText(), QString("\n#RVM;\n"));
}

QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
