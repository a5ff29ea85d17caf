/*
 * Runs the main window's port menu, typed-port option and refresh button against two
 * pseudo-terminals, A and B. Before each test, init() makes a fresh pair, lists them with a third
 * port that cannot be opened, and leaves no row chosen and the port closed. A test then works the
 * controls, catches message boxes through messageBoxesDuring(), and asks whoHears() where the port
 * now leads. The window and Globals are shared by the tests, so the remembered row, its name and
 * the typed option are put back each time.
 */
#include "PendingEvents.h"
#include "TestStartup.h"
#include "ModalDriver.h"
#include "RawPty.h"

#include "app/BusyGuard.h"
#include "app/Globals.h"
#include "platform/Beep.h"
#include "platform/SerialPort.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTest>

// The Port page as the device owner uses it, with pseudo-terminals standing
// in for serial adapters. Which port is open is seen by the bytes that reach it.
class TestPortSelection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choosingARowOpensItsPort();
    void choosingARowClearsTheTypedOption();
    void aRowThatCannotBeOpenedIsReportedAndStillChosen();
    void typedPortOpensWhenTheBoxIsChecked();
    void checkingWithAnEmptyFieldKeepsTheCurrentPort();
    void leavingAnEditedFieldActsOnlyOnce_data();
    void leavingAnEditedFieldActsOnlyOnce();
    void uncheckingTheOptionClosesAnyPort();
    void refreshReopensTheChosenRow();
    void refreshWithNoChosenRowOpensNothing();
    void refreshAfterThePortListShrankChoosesNothing();
    void duringStartUpAChoiceDoesNothing();
    void controlsRefuseWhileATransferRuns_data();
    void controlsRefuseWhileATransferRuns();

private:
    Window1* w() const { return Window1::instance(); }
    int rowOf(const QString& name) const { return w()->SerialPortMenu->findText(name); }
    // Sends a marker through the program's port and says which adapter got it.
    QString whoHears();

    std::unique_ptr<RawPty> m_a, m_b;
    // Counts for the whole run; init() does not reset it, so a test that reads it sets it to zero
    // first.
    int m_beeps = 0;
};

void TestPortSelection::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    Beep::setObserverForTests([this] { ++m_beeps; });
}

// The typed field's text and any unsettled edit survive from the previous test, so a test that
// depends on them must set or settle them itself.
void TestPortSelection::init()
{
    m_a = std::make_unique<RawPty>();
    m_b = std::make_unique<RawPty>();
    QVERIFY(m_a->ok() && m_b->ok());
    SerialPort::clearExtraPorts();
    SerialPort::addExtraPort("q9adapterA", m_a->slavePath());
    SerialPort::addExtraPort("q9adapterB", m_b->slavePath());
    // Listed like the others, but its path does not exist, so choosing this row makes the open
    // fail.
    SerialPort::addExtraPort("q9gone", "/dev/q9-no-such-adapter");
    // Set directly because unchecking a box that is already unchecked emits no signal, and the
    // global would then keep its old value.
    Globals::m_PortCheck = false;
    w()->PortCheck->setChecked(false);
    // A refresh reopens the remembered row, so the row is forgotten before the list is rebuilt.
    w()->m_Port = -1;
    w()->m_PortName.clear();
    w()->RefreshPortButton_Action();
    w()->Serial1->close();
}

void TestPortSelection::cleanup()
{
    // A failed check returns from the test at once and skips its own End(). Without this, the
    // controls would go on refusing in the tests that follow.
    if (BusyGuard::IsBusy())
        BusyGuard::End();
    w()->Serial1->close();
    SerialPort::clearExtraPorts();
}

// Gives "closed" without writing when no port is open, "A" or "B" for the adapter that got exactly
// the marker, "A,B" if both did, and an empty string if the port is open but neither did. Both are
// always read, so a marker in the wrong place shows up too.
QString TestPortSelection::whoHears()
{
    if (!w()->Serial1->isOpen())
        return "closed";
    w()->Serial1->write("ping");
    QStringList heard;
    if (m_a->receive(100) == "ping")
        heard << "A";
    if (m_b->receive(100) == "ping")
        heard << "B";
    return heard.join(",");
}

void TestPortSelection::choosingARowOpensItsPort()
{
    QStringList messages = messageBoxesDuring([this] { w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA")); });
    QVERIFY(messages.isEmpty());
    QCOMPARE(whoHears(), QString("A"));
    QCOMPARE(w()->m_Port, qint64(rowOf("q9adapterA")));
    QCOMPARE(w()->m_PortName, QString("q9adapterA"));

    // An answer of just "B" also proves that the program has let go of A.
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterB"));
    QCOMPARE(whoHears(), QString("B"));
    QCOMPARE(w()->m_PortName, QString("q9adapterB"));
}

void TestPortSelection::choosingARowClearsTheTypedOption()
{
    w()->PortField->setText(m_b->slavePath());
    w()->PortCheck->setChecked(true);
    QCOMPARE(whoHears(), QString("B"));
    QVERIFY(Globals::m_PortCheck);

    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    QVERIFY(!w()->PortCheck->isChecked());
    QVERIFY(!Globals::m_PortCheck);
    QCOMPARE(whoHears(), QString("A"));
}

void TestPortSelection::aRowThatCannotBeOpenedIsReportedAndStillChosen()
{
    // B is opened first, so that "closed" at the end shows the failed choice gave up the earlier
    // port instead of falling back to it.
    w()->PortField->setText(m_b->slavePath());
    w()->PortCheck->setChecked(true);
    const QStringList messages = messageBoxesDuring([this] { w()->SerialPortMenu->setCurrentIndex(rowOf("q9gone")); });
    QCOMPARE(messages, QStringList{"Unable to open serial port q9gone"});
    // The option is cleared before the open is tried.
    QVERIFY(!Globals::m_PortCheck);
    QCOMPARE(w()->m_PortName, QString("q9gone"));
    QCOMPARE(w()->m_Port, qint64(rowOf("q9gone")));
    QCOMPARE(whoHears(), QString("closed"));
}

void TestPortSelection::typedPortOpensWhenTheBoxIsChecked()
{
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    w()->PortField->setText(m_b->slavePath());
    // The text reaches the global as it changes, before the field is left or the box is checked.
    QCOMPARE(Globals::m_PortField, m_b->slavePath());
    w()->PortCheck->setChecked(true);
    QCOMPARE(whoHears(), QString("B"));
    // The list keeps its choice.
    QCOMPARE(w()->m_PortName, QString("q9adapterA"));
    QCOMPARE(w()->SerialPortMenu->currentText(), QString("q9adapterA"));

    // The box must go back to unchecked first, since only a change of state makes the next check
    // try the new path. The message then names the typed path, where a failed menu row is named as
    // listed.
    w()->PortCheck->setChecked(false);
    w()->PortField->setText("/dev/q9-no-such-tty");
    const QStringList messages = messageBoxesDuring([this] { w()->PortCheck->setChecked(true); });
    QCOMPARE(messages, QStringList{"Unable to open serial port /dev/q9-no-such-tty"});
    QCOMPARE(whoHears(), QString("closed"));
}

void TestPortSelection::checkingWithAnEmptyFieldKeepsTheCurrentPort()
{
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    w()->PortField->setText("");
    const QStringList messages = messageBoxesDuring([this] { w()->PortCheck->setChecked(true); });
    QVERIFY(messages.isEmpty());
    QVERIFY(Globals::m_PortCheck);
    QCOMPARE(whoHears(), QString("A"));
}

// The same edit, B's path, is left in both rows; only the state of the box decides whether that
// opens B or closes A.
void TestPortSelection::leavingAnEditedFieldActsOnlyOnce_data()
{
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<QString>("afterLeaving");
    QTest::newRow("box checked: the typed port opens") << true << "B";
    QTest::newRow("box unchecked: the port closes") << false << "closed";
}

void TestPortSelection::leavingAnEditedFieldActsOnlyOnce()
{
    QFETCH(bool, boxChecked);
    QFETCH(QString, afterLeaving);
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    if (boxChecked) {
        w()->PortField->setText("");
        w()->PortCheck->setChecked(true);   // empty field: the list's port stays open
    }
    w()->PortField_LostFocus();             // settle any earlier edit
    w()->PortField->setText(m_b->slavePath());
    w()->PortField_LostFocus();
    QCOMPARE(whoHears(), afterLeaving);
    QVERIFY(!w()->bPortFieldChange);

    // Leaving again without an edit does nothing.
    w()->SerialPortMenu->setCurrentIndex(-1);
    // A is opened here without using the controls. If leaving the field acted a second time, it
    // would open B in the checked row and close the port in the unchecked one, so hearing "A"
    // rules out both.
    w()->Serial1->close();
    w()->Serial1->assignName(m_a->slavePath());
    QVERIFY(w()->Serial1->open());
    w()->PortField_LostFocus();
    QCOMPARE(whoHears(), QString("A"));
}

void TestPortSelection::uncheckingTheOptionClosesAnyPort()
{
    w()->PortField->setText("");
    w()->PortCheck->setChecked(true);
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));   // clears the box, opens A
    QCOMPARE(whoHears(), QString("A"));
    w()->PortCheck->setChecked(true);                            // empty field: A stays
    QCOMPARE(whoHears(), QString("A"));
    // A was opened from the menu and not from the field, yet unchecking closes it, while the menu
    // goes on showing its row.
    w()->PortCheck->setChecked(false);
    QCOMPARE(whoHears(), QString("closed"));
    QCOMPARE(w()->SerialPortMenu->currentText(), QString("q9adapterA"));
}

void TestPortSelection::refreshReopensTheChosenRow()
{
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterB"));
    // With an empty field, checking the box opens nothing new, so the check and uncheck close the
    // port and leave the chosen row alone.
    w()->PortField->setText("");
    w()->PortCheck->setChecked(true);
    w()->PortCheck->setChecked(false);   // closes the port
    QCOMPARE(whoHears(), QString("closed"));
    const int rows = w()->SerialPortMenu->count();
    w()->RefreshPortButton->click();
    // The list is rebuilt, not added to: a refresh that kept the old rows would raise this count.
    QCOMPARE(w()->SerialPortMenu->count(), rows);
    QCOMPARE(w()->SerialPortMenu->currentText(), QString("q9adapterB"));
    QCOMPARE(whoHears(), QString("B"));
}

void TestPortSelection::refreshWithNoChosenRowOpensNothing()
{
    QCOMPARE(w()->m_Port, qint64(-1));
    w()->RefreshPortButton->click();
    QCOMPARE(w()->SerialPortMenu->currentIndex(), -1);
    QCOMPARE(w()->SerialPortMenu->currentText(), QString());
    QCOMPARE(whoHears(), QString("closed"));
    QCOMPARE(w()->m_Port, qint64(-1));
}

void TestPortSelection::refreshAfterThePortListShrankChoosesNothing()
{
    // The box about the failed open is expected here, so the returned messages are dropped.
    messageBoxesDuring([this] { w()->SerialPortMenu->setCurrentIndex(rowOf("q9gone")); });
    const qint64 chosen = w()->m_Port;
    QVERIFY(chosen >= 2);
    // Both adapters and the gone one are unplugged: the saved index has no row.
    SerialPort::clearExtraPorts();
    const QStringList messages = messageBoxesDuring([this] { w()->RefreshPortButton->click(); });
    QVERIFY(messages.isEmpty());
    // The remembered index is now past the end. With no other ports on the machine, q9gone is row
    // 2 and the list shrinks from 3 rows to 0. The index itself is kept, though the menu shows no
    // choice.
    QVERIFY(w()->SerialPortMenu->count() < chosen + 1);
    QCOMPARE(w()->SerialPortMenu->currentIndex(), -1);
    QCOMPARE(w()->m_Port, chosen);
    QCOMPARE(whoHears(), QString("closed"));
}

void TestPortSelection::duringStartUpAChoiceDoesNothing()
{
    w()->mStartup = true;
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    // Reset before the checks, because a failed one returns at once and would leave the shared
    // window in its start-up state.
    w()->mStartup = false;
    QCOMPARE(whoHears(), QString("closed"));
    QCOMPARE(w()->m_Port, qint64(-1));
    QCOMPARE(w()->m_PortName, QString());
}

void TestPortSelection::controlsRefuseWhileATransferRuns_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("port menu") << "port menu";
    QTest::newRow("typed-port box") << "typed-port box";
    QTest::newRow("typed-port field") << "typed-port field";
    QTest::newRow("Refresh Port List") << "Refresh Port List";
}

void TestPortSelection::controlsRefuseWhileATransferRuns()
{
    QFETCH(QString, control);
    // The typed port waits in the field; A is the port the transfer uses.
    w()->PortField->setText(control == "typed-port field" ? "" : m_b->slavePath());
    // Leaving an edited field closes the port while the box is unchecked, so the edit is settled
    // before A is opened.
    w()->PortField_LostFocus();
    w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterA"));
    // The box is checked for this case so that leaving the field, if it were not refused, would
    // open B.
    if (control == "typed-port field")
        w()->PortCheck->setChecked(true);   // empty field: A stays open
    QCOMPARE(whoHears(), QString("A"));
    const int row = w()->SerialPortMenu->currentIndex();
    const int rows = w()->SerialPortMenu->count();
    const bool boxChecked = w()->PortCheck->isChecked();
    const QString field = w()->PortField->text();
    w()->StatusField->clear();
    m_beeps = 0;

    // The text given here becomes part of the sentence the user reads, which is compared below.
    QVERIFY(BusyGuard::Begin("the screen capture"));
    const QStringList messages = messageBoxesDuring([&] {
        if (control == "port menu") {
            w()->SerialPortMenu->setCurrentIndex(rowOf("q9adapterB"));
        } else if (control == "typed-port box") {
            // The box is unchecked at this point and the field holds B's path, so a click that got
            // through would move the port to B.
            w()->PortCheck->click();
        } else if (control == "typed-port field") {
            QTest::keyClicks(w()->PortField, m_b->slavePath());
            w()->PortField_LostFocus();
        } else {
            SerialPort::clearExtraPorts();   // the list would shrink and lose A
            w()->RefreshPortButton->click();
        }
    });
    QVERIFY(messages.isEmpty());
    // The transfer's port is untouched, the user is told why, and each control shows what it showed.
    QCOMPARE(whoHears(), QString("A"));
    QVERIFY(m_beeps >= 1);
    const QStringList log = w()->StatusField->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!log.isEmpty());
    // The first nine characters of the log line are skipped, so only the sentence is compared.
    QCOMPARE(log.last().mid(9),
             QString("Please wait until the screen capture has finished."));
    QCOMPARE(w()->SerialPortMenu->currentIndex(), row);
    QCOMPARE(w()->SerialPortMenu->count(), rows);
    QCOMPARE(w()->PortCheck->isChecked(), boxChecked);
    QCOMPARE(w()->PortField->text(), field);
    QCOMPARE(Globals::m_PortField, field);
    QCOMPARE(w()->m_PortName, QString("q9adapterA"));
    BusyGuard::End();
}

QTEST_MAIN(TestPortSelection)
#include "tst_portselection.moc"
