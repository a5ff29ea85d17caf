/*
 * Checks what happens when a page of the main window is entered: the page number is recorded,
 * controls are enabled or disabled, and focus moves. A test first sets the firmware status and
 * baud rate in Globals, then goes to the page, since it is the change of page that brings the
 * controls up to date. The window and Globals are shared by all tests, so init() returns to the
 * state without a device.
 */
#include "TestStartup.h"
#include "app/Globals.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

// What each page offers when it is entered, by the device's state.
class TestTabSwitch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void everyChangeRecordsThePage();
    void testerIsUsableOnlyInMainFirmware_data();
    void testerIsUsableOnlyInMainFirmware();
    void captureEstimateForTheSensedRate_data();
    void captureEstimateForTheSensedRate();
    void firmwarePageFocusesTheLog();

private:
    Window1* w() const { return Window1::instance(); }
    // Enter a page as the user does, from another page.
    void enter(int page)
    {
        // Leaves the page first, because a click on the tab that is already current changes
        // nothing. Page 0 is left through page 2, the others through page 0.
        w()->TabPanel1->setValue(page == 0 ? 2 : 0);
        QTest::mouseClick(w()->TabPanel1->tabBar(), Qt::LeftButton, {},
                          w()->TabPanel1->tabBar()->tabRect(page).center());
        QCOMPARE(w()->TabPanel1->value(), page);
    }
};

void TestTabSwitch::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    // A widget has focus only while its window is active, so the hasFocus() checks depend on this.
    w()->activateWindow();
}

void TestTabSwitch::init()
{
    Globals::m_FirmwareStatus = "Unknown";
    Globals::m_dwBaudRate = 0;
}

void TestTabSwitch::everyChangeRecordsThePage()
{
    // Neighbouring numbers in the list differ, so each later step is a real change. These go
    // through setValue(); enter() then repeats the check with a mouse click.
    for (int page : {4, 0, 3, 2, 1}) {
        w()->TabPanel1->setValue(page);
        QCOMPARE(Globals::m_TabPanel, qint64(page));
    }
    enter(2);
    QCOMPARE(Globals::m_TabPanel, qint64(2));
}

void TestTabSwitch::testerIsUsableOnlyInMainFirmware_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("usable");
    QTest::newRow("Main") << "Main" << true;
    // The status is compared without regard to case.
    QTest::newRow("MAIN in capitals") << "MAIN" << true;
    QTest::newRow("boot loader") << "BootLoader" << false;
    QTest::newRow("not found") << "Unknown" << false;
}

void TestTabSwitch::testerIsUsableOnlyInMainFirmware()
{
    QFETCH(QString, status);
    QFETCH(bool, usable);
    Globals::m_FirmwareStatus = status;
    enter(3);
    for (int i = 0; i < Window1::kCommandMacroButtonCount; ++i)
        QCOMPARE(w()->CommandMacroButton(i)->isEnabled(), usable);
    QCOMPARE(w()->TesterField->isEnabled(), usable);
    QCOMPARE(w()->ClearButton->isEnabled(), usable);
    // Always usable: the macro editor and the terminal.
    QVERIFY(w()->EditMacrosButton->isEnabled());
    QVERIFY(w()->TesterTermField->isEnabled());
    // Focus may arrive with later events, so the check is retried until it holds or times out.
    if (usable)
        QTRY_VERIFY(w()->TesterField->hasFocus());
    else
        QVERIFY(!w()->TesterField->hasFocus());
}

void TestTabSwitch::captureEstimateForTheSensedRate_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("rate");
    // The index runs with the rate, from 4800 at 0 to 38400 at 3.
    QTest::addColumn<int>("highlighted");   // -1: none
    QTest::newRow("38400") << "Main" << 38400.0 << 3;
    QTest::newRow("19200") << "Main" << 19200.0 << 2;
    QTest::newRow("9600") << "Main" << 9600.0 << 1;
    QTest::newRow("4800") << "Main" << 4800.0 << 0;
    QTest::newRow("no device") << "Unknown" << 0.0 << -1;
    // Separates two rules: the estimate follows the rate whatever firmware runs, so number 3 is
    // lit, while the capture button stays disabled outside "Main".
    QTest::newRow("boot loader at 38400") << "BootLoader" << 38400.0 << 3;
}

void TestTabSwitch::captureEstimateForTheSensedRate()
{
    QFETCH(QString, status);
    QFETCH(double, rate);
    QFETCH(int, highlighted);
    // A highlight left from an earlier visit is cleared.
    Globals::m_FirmwareStatus = "Main";
    // This first visit lights estimate 0. The rows that expect another one, or none, then find a
    // stale highlight in their way.
    Globals::m_dwBaudRate = 4800;
    enter(4);
    Globals::m_FirmwareStatus = status;
    Globals::m_dwBaudRate = rate;
    enter(4);
    QCOMPARE(w()->CaptureImageButton->isEnabled(), status == "Main");
    for (int i = 0; i < Window1::kImageTimeEstimateCount; ++i) {
        QLabel* estimate = w()->imageTimeEstimate(i);
        const bool chosen = i == highlighted;
        QCOMPARE(estimate->isEnabled(), chosen);
        QCOMPARE(estimate->font().bold(), chosen);
        const QColor set = chosen ? QColor(0, 0, 208) : QColor(Qt::black);
        // Naming the group reads the colour that was set for it, even when the label is disabled.
        // Both groups are checked so that the highlight does not change when the window loses
        // activation.
        QCOMPARE(estimate->palette().color(QPalette::Active, QPalette::WindowText), set);
        QCOMPARE(estimate->palette().color(QPalette::Inactive, QPalette::WindowText), set);
        // What the user sees on a disabled estimate: the style's disabled text, not the set colour.
        if (!chosen)
            QVERIFY(estimate->palette().color(QPalette::WindowText) != set);
    }
}

void TestTabSwitch::firmwarePageFocusesTheLog()
{
    // The second pass leaves the page through enter(), which hides the log and takes its focus
    // away, so focus must be given anew for each status.
    for (const char* status : {"Unknown", "Main"}) {
        Globals::m_FirmwareStatus = status;
        enter(1);
        QTRY_VERIFY(w()->StatusField->hasFocus());
    }
}

QTEST_MAIN(TestTabSwitch)
#include "tst_tabswitch.moc"
