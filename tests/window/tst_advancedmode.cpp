/*
 * Drives Window1's SetAdvancedControls() with chosen device states and reads back the seven check
 * boxes, their labels and the send button. The window and the globals outlive a single test, so
 * init() puts a capable device and a fully ticked, usable column in place before each test and
 * each data row. The tests then change the state they care about, call the method and compare. The
 * state of the column is compared as strings of 0 and 1, so a failure shows which item differs.
 */
#include "TestStartup.h"
#include "app/Globals.h"
#include "ui/main/Window1.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The Load column and the send button, as the device's state and the mode leave them.
class TestAdvancedMode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void restrictionByDeviceState_data();
    void restrictionByDeviceState();
    void captionColumnAndButtonFollowTheMode_data();
    void captionColumnAndButtonFollowTheMode();
    void tickingBoxesDrivesTheSendButton();
    void unknownDeviceKeepsTheButtonDisabled();

private:
    Window1* w() const { return Window1::instance(); }
    // Must keep the order of texts(): enabled() pairs the two lists by index, and the expected
    // strings in the tables count on it.
    QList<QCheckBox*> boxes() const
    {
        return {w()->MCUcheck, w()->SVGAcheck, w()->FPGA0check, w()->FPGA1check,
                w()->FPGA2check, w()->FPGA3check, w()->FPGA4check};
    }
    QList<QLabel*> texts() const
    {
        return {w()->MCUText, w()->SVGAText, w()->FPGA0Text, w()->FPGA1Text,
                w()->FPGA2Text, w()->FPGA3Text, w()->FPGA4Text};
    }
    // "1" checked / "0" unchecked, one letter per item MCU, SVGA, FPGA 0..4.
    QString checked() const
    {
        QString s;
        for (QCheckBox* b : boxes())
            s += b->isChecked() ? u'1' : u'0';
        return s;
    }
    // Two characters per item, the box first: "11110000000000" means the MCU and SVGA boxes and
    // labels are usable and those of FPGA 0..4 are not.
    QString enabled() const
    {
        QString s;
        // The left operand is wrapped in QString because two bare char16_t values would be added
        // as numbers instead of joined.
        for (int i = 0; i < 7; ++i)
            s += QString(boxes()[i]->isEnabled() ? u'1' : u'0') + (texts()[i]->isEnabled() ? u'1' : u'0');
        return s;
    }
    void everythingUsableAndTicked();
};

void TestAdvancedMode::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none runs on a half-prepared
    // program.
    QVERIFY(TestStartup::prepare());
}

void TestAdvancedMode::init()
{
    // A device without restrictions: 136 lies above the 110 that the table below shows to be
    // enough, and "01.05" counts as an SVGA that is present.
    Globals::m_FirmwareStatus = "Main";
    Globals::m_dwMcuVersion = 136;
    w()->SVGAinstalledText->setText("01.05");
    everythingUsableAndTicked();
}

// Whatever is cleared or disabled afterwards was therefore done by the call under test.
void TestAdvancedMode::everythingUsableAndTicked()
{
    // As the folder scan leaves them when every file is there.
    for (QCheckBox* b : boxes()) {
        b->setEnabled(true);
        b->setChecked(true);
    }
    for (QLabel* t : texts())
        t->setEnabled(true);
}

void TestAdvancedMode::restrictionByDeviceState_data()
{
    QTest::addColumn<double>("mcu");
    QTest::addColumn<QString>("svga");
    QTest::addColumn<QString>("checkedAfter");
    QTest::addColumn<QString>("enabledAfter");   // box and label per item
    QTest::addColumn<bool>("svgaEnabledAgain");   // a disabled SVGA box and label come back

    QTest::newRow("before any check (MCU 0)") << 0.0 << "---" << "1000000" << "11000000000000" << false;
    // One below the limit: only the MCU stays ticked ("1000000") and only its box and label stay
    // usable ("11", then twelve zeros).
    QTest::newRow("MCU 01.09") << 109.0 << "01.05" << "1000000" << "11000000000000" << false;
    QTest::newRow("MCU 01.10 is enough") << 110.0 << "01.05" << "1111111" << "11111111111111" << false;
    // Without an SVGA its box loses the tick but stays usable, hence the second "11"; the FPGA
    // items are unticked and disabled.
    QTest::newRow("no SVGA") << 136.0 << "N/A" << "1000000" << "11110000000000" << true;
    QTest::newRow("no SVGA in small letters") << 136.0 << "n/a" << "1000000" << "11110000000000" << true;
    // Only "N/A", in either case, counts as no SVGA. Other unreadable texts restrict nothing.
    QTest::newRow("SVGA revision unknown") << 136.0 << "??.??" << "1111111" << "11111111111111" << false;
    QTest::newRow("SVGA not read") << 136.0 << "--" << "1111111" << "11111111111111" << false;
}

void TestAdvancedMode::restrictionByDeviceState()
{
    QFETCH(double, mcu);
    QFETCH(QString, svga);
    QFETCH(QString, checkedAfter);
    QFETCH(QString, enabledAfter);
    QFETCH(bool, svgaEnabledAgain);
    Globals::m_dwMcuVersion = mcu;
    w()->SVGAinstalledText->setText(svga);
    // The restriction is the same in both modes. The column is refilled each round, so the second
    // cannot pass on what the first left.
    for (bool advanced : {false, true}) {
        everythingUsableAndTicked();
        w()->SetAdvancedControls(advanced);
        QCOMPARE(checked(), checkedAfter);
        QCOMPARE(enabled(), enabledAfter);
    }
    // The SVGA box is the one the restriction enables again.
    w()->SVGAcheck->setEnabled(false);
    w()->SVGAText->setEnabled(false);
    w()->SetAdvancedControls(true);
    // True just for the "N/A" rows. With an old MCU the box stays disabled, and with nothing to
    // restrict the method leaves it as it found it.
    QCOMPARE(w()->SVGAcheck->isEnabled(), svgaEnabledAgain);
    QCOMPARE(w()->SVGAText->isEnabled(), svgaEnabledAgain);
}

// Caption and tool tip depend on the mode alone; with all boxes ticked, the button's state depends
// on the firmware status alone.
void TestAdvancedMode::captionColumnAndButtonFollowTheMode_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("sendEnabled");
    QTest::newRow("normal, Main") << false << "Main" << "Send All Firmware To Q9"
                                  << "Sends all firmware to Q9,whether newer or not" << true;
    QTest::newRow("normal, boot loader") << false << "BootLoader" << "Send All Firmware To Q9"
                                         << "Sends all firmware to Q9,whether newer or not" << true;
    QTest::newRow("normal, Unknown") << false << "Unknown" << "Send All Firmware To Q9"
                                     << "Sends all firmware to Q9,whether newer or not" << false;
    QTest::newRow("advanced, Main") << true << "Main" << "Send Checked Items To Q9"
                                    << "Sends firmware for checked items,whether newer or not" << true;
    // The status is compared without regard to case.
    QTest::newRow("advanced, unknown in small letters") << true << "unknown" << "Send Checked Items To Q9"
                                                        << "Sends firmware for checked items,whether newer or not" << false;
}

void TestAdvancedMode::captionColumnAndButtonFollowTheMode()
{
    QFETCH(bool, advanced);
    QFETCH(QString, status);
    QFETCH(QString, caption);
    QFETCH(QString, tag);
    QFETCH(bool, sendEnabled);
    Globals::m_FirmwareStatus = status;
    // Starts as the opposite of the expected value, so the row fails if the method leaves the
    // button alone.
    w()->SendQ9Button->setEnabled(!sendEnabled);   // as a folder scan may have left it
    w()->SendQ9AllButton->setEnabled(false);
    w()->SetAdvancedControls(advanced);
    QCOMPARE(w()->SendQ9Button->text(), caption);
    QCOMPARE(w()->SendQ9Button->toolTip(), tag);
    QCOMPARE(w()->SendQ9Button->isEnabled(), sendEnabled);
    QVERIFY(!w()->SendQ9AllButton->isEnabled());   // not this method's
    // isHidden() tells what was set on the widget itself; isVisible() would also be false whenever
    // the window is not shown.
    QCOMPARE(!w()->LoadText->isHidden(), advanced);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(!boxes()[i]->isHidden(), advanced);
        QCOMPARE(!texts()[i]->isHidden(), advanced);
    }
    // Hidden boxes keep their values.
    QCOMPARE(checked(), QString("1111111"));
}

void TestAdvancedMode::tickingBoxesDrivesTheSendButton()
{
    for (QCheckBox* b : boxes())
        b->setChecked(false);
    w()->SetAdvancedControls(true);
    QVERIFY(!w()->SendQ9Button->isEnabled());
    // Aimed at the left edge, where the indicator is: a check box ignores clicks beyond its
    // indicator and text.
    QTest::mouseClick(w()->FPGA2check, Qt::LeftButton, {}, QPoint(5, w()->FPGA2check->height() / 2));
    QVERIFY(w()->FPGA2check->isChecked());
    QVERIFY(w()->SendQ9Button->isEnabled());
    // Ticked before the other is cleared, so at no moment is the column empty. setChecked() emits
    // toggled() but not clicked(), so the button has to follow without a click.
    w()->MCUcheck->setChecked(true);
    w()->FPGA2check->setChecked(false);
    QVERIFY(w()->SendQ9Button->isEnabled());   // the MCU is still ticked
    w()->MCUcheck->setChecked(false);
    QVERIFY(!w()->SendQ9Button->isEnabled());
}

// An unknown status outweighs the boxes: in advanced mode a tick does not enable the button, and
// going back to normal mode does not either.
void TestAdvancedMode::unknownDeviceKeepsTheButtonDisabled()
{
    Globals::m_FirmwareStatus = "Unknown";
    for (QCheckBox* b : boxes())
        b->setChecked(false);
    w()->SetAdvancedControls(true);
    w()->MCUcheck->setChecked(true);
    QVERIFY(!w()->SendQ9Button->isEnabled());
    w()->SetAdvancedControls(false);
    QVERIFY(!w()->SendQ9Button->isEnabled());
}

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestAdvancedMode)
#include "tst_advancedmode.moc"
