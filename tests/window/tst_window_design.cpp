/*
 * Compares the opened main window with its design: names, rectangles, growth on resizing, texts,
 * styles, keyboard focus, the capture page and the non-visual members. Controls are looked up by
 * name through control(), so a single table, designTable(), feeds four of the tests and each
 * fetches the columns it needs. All tests share one window, which initTestCase() opens in a state
 * that leaves the design untouched. cleanup() puts back the Port page and the design size after
 * each row; whatever else a test changes, such as text, visibility or a picture, it has to put
 * back itself.
 */
#include "PendingEvents.h"
#include "TestStartup.h"
#include "app/Globals.h"
#include "platform/PictureBox.h"
#include "platform/ProgramRunner.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/Pictures.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// The values from 0 on are the tab panel's own page numbers, in the order of its tabs, and are
// handed to it as they are. OnWindow marks a control that belongs to no page.
enum Page { OnWindow = -1, PortPage = 0, FirmwarePage, ConfigurationPage, TesterPage, CapturePage };

// A header that wraps shows its first line whole.
const int kWrappingHeader = Qt::AlignLeft | Qt::AlignTop;

// How much the window is widened and heightened in the resize checks.
const QSize kGrowth(100, 80);

Window1* window() { return Window1::instance(); }

// Rectangles and sizes are measured against the central widget, so anything the window places
// around it does not shift the numbers in the table.
QWidget* content() { return window()->centralWidget(); }

// Every control by its name, taken from the window's members; array members
// as "CommandMacroButton(3)", the tab panel's tabs as "tabs".
QWidget* control(const QString& name)
{
    Window1* w = window();
    // Splits "CommandMacroButton(3)" into the array's name and the number 3. A plain member name
    // has no brackets, does not match and goes on to the table below. Being static, the pattern is
    // built once for the many lookups.
    static const QRegularExpression arrayMember(QStringLiteral(R"(^(\w+)\((\d+)\)$)"));
    if (const auto m = arrayMember.match(name); m.hasMatch()) {
        const int index = m.captured(2).toInt();
        if (m.captured(1) == u"CommandMacroButton")
            return w->CommandMacroButton(index);
        if (m.captured(1) == u"imageTimeEstimate")
            return w->imageTimeEstimate(index);
        // An array name not handled above gives null, which the calling test reports as a missing
        // control.
        return nullptr;
    }
    // The tab bar belongs to the tab panel and is no member of the window, so it gets a name of
    // its own, used by the style and focus tests.
    if (name == u"tabs")
        return w->TabPanel1->tabBar();
// Makes the key from the member's own spelling, so that name and pointer cannot drift apart:
// Q9_CONTROL(PortField) gives {"PortField", w->PortField}. A member that is renamed or removed
// stops the build here.
#define Q9_CONTROL(member) {QStringLiteral(#member), w->member}
    const QHash<QString, QWidget*> controls = {
        Q9_CONTROL(TabPanel1),
        Q9_CONTROL(StaticText18), Q9_CONTROL(SerialPortMenu), Q9_CONTROL(PortCheck), Q9_CONTROL(PortField),
        Q9_CONTROL(StaticText1), Q9_CONTROL(GroupBox2), Q9_CONTROL(FolderPath), Q9_CONTROL(StaticText21),
        Q9_CONTROL(DefaultButton), Q9_CONTROL(BrowseButton), Q9_CONTROL(StaticText22),
        Q9_CONTROL(CheckNewFilesGroup), Q9_CONTROL(GetRevButton), Q9_CONTROL(CopyNewFilesButton),
        Q9_CONTROL(SerialNumberText), Q9_CONTROL(DownloadGroup), Q9_CONTROL(StaticText5), Q9_CONTROL(StaticText6),
        Q9_CONTROL(MCUinstalledText), Q9_CONTROL(MCUavailableText), Q9_CONTROL(StaticText2),
        Q9_CONTROL(SVGAavailableText), Q9_CONTROL(SVGAinstalledText), Q9_CONTROL(StaticText25),
        Q9_CONTROL(FPGA0availableText), Q9_CONTROL(FPGA0installedText), Q9_CONTROL(StaticText26),
        Q9_CONTROL(FPGA1availableText), Q9_CONTROL(FPGA1installedText), Q9_CONTROL(StaticText27),
        Q9_CONTROL(FPGA2availableText), Q9_CONTROL(FPGA2installedText), Q9_CONTROL(StaticText28),
        Q9_CONTROL(StaticText281), Q9_CONTROL(FPGA3installedText), Q9_CONTROL(FPGA3availableText),
        Q9_CONTROL(StaticText282), Q9_CONTROL(FPGA4installedText), Q9_CONTROL(FPGA4availableText),
        Q9_CONTROL(SVGAText), Q9_CONTROL(SVGAcheck), Q9_CONTROL(MCUText), Q9_CONTROL(MCUcheck),
        Q9_CONTROL(FPGA0check), Q9_CONTROL(FPGA0Text), Q9_CONTROL(FPGA1check), Q9_CONTROL(FPGA1Text),
        Q9_CONTROL(FPGA2check), Q9_CONTROL(FPGA3check), Q9_CONTROL(FPGA4check), Q9_CONTROL(LoadText),
        Q9_CONTROL(FPGA2Text), Q9_CONTROL(FPGA3Text), Q9_CONTROL(FPGA4Text),
        Q9_CONTROL(SendQ9Button), Q9_CONTROL(SendQ9AllButton), Q9_CONTROL(StaticText23), Q9_CONTROL(GroupBox1),
        Q9_CONTROL(StatusField),
        Q9_CONTROL(GroupBox3), Q9_CONTROL(StaticText19), Q9_CONTROL(TesterTermField), Q9_CONTROL(TesterField),
        Q9_CONTROL(StaticText24), Q9_CONTROL(bytesReadLabel), Q9_CONTROL(bytesReadText),
        Q9_CONTROL(imageBytesReadProgress), Q9_CONTROL(GroupBox4), Q9_CONTROL(pictureBox),
        Q9_CONTROL(RefreshPortButton), Q9_CONTROL(TestCommunicationsButton),
        Q9_CONTROL(EditMacrosButton), Q9_CONTROL(ClearButton), Q9_CONTROL(CaptureImageButton),
        Q9_CONTROL(SaveConfigButton), Q9_CONTROL(RestoreConfigButton),
    };
#undef Q9_CONTROL
    // For a name that is not in the table, value() returns a null pointer, so a test has to check
    // the result before using it.
    return controls.value(name);
}

QStringList allControlNames()
{
    // Kept apart from control() so that a control missing there shows up here.
    QStringList names = {
        "TabPanel1", "StaticText18", "SerialPortMenu", "PortCheck", "PortField",
        "StaticText1", "GroupBox2", "FolderPath", "StaticText21", "DefaultButton", "BrowseButton",
        "StaticText22", "CheckNewFilesGroup", "GetRevButton", "CopyNewFilesButton",
        "SerialNumberText", "DownloadGroup", "StaticText5", "StaticText6",
        "MCUinstalledText", "MCUavailableText", "StaticText2", "SVGAavailableText", "SVGAinstalledText",
        "StaticText25", "FPGA0availableText", "FPGA0installedText", "StaticText26", "FPGA1availableText",
        "FPGA1installedText", "StaticText27", "FPGA2availableText", "FPGA2installedText", "StaticText28",
        "StaticText281", "FPGA3installedText", "FPGA3availableText", "StaticText282", "FPGA4installedText",
        "FPGA4availableText", "SVGAText", "SVGAcheck", "MCUText", "MCUcheck", "FPGA0check", "FPGA0Text",
        "FPGA1check", "FPGA1Text", "FPGA2check", "FPGA3check", "FPGA4check", "LoadText", "FPGA2Text",
        "FPGA3Text", "FPGA4Text", "SendQ9Button", "SendQ9AllButton", "StaticText23", "GroupBox1",
        "StatusField", "GroupBox3", "StaticText19", "TesterTermField", "TesterField", "StaticText24",
        "bytesReadLabel", "bytesReadText", "imageBytesReadProgress", "GroupBox4", "pictureBox",
        "RefreshPortButton", "TestCommunicationsButton", "EditMacrosButton", "ClearButton",
        "CaptureImageButton", "SaveConfigButton", "RestoreConfigButton"};
    // The members of the two arrays are left out: they share one object name per array and would
    // fail the check that a name occurs once. arrayMemberCarriesItsIndex() covers them.
    return names;
}

// What a control shows as its text or caption.
QString shownText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    // QAbstractButton covers push buttons and check boxes alike.
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* field = qobject_cast<const QLineEdit*>(w))
        return field->text();
    if (auto* area = qobject_cast<const QTextEdit*>(w))
        return area->toPlainText();
    // With no entry chosen the current text is empty, which is what the table expects of the port
    // list.
    if (auto* menu = qobject_cast<const QComboBox*>(w))
        return menu->currentText();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    // Controls without a text of their own, such as the tab panel, the progress bar and the
    // picture box, count as showing nothing; their rows hold an empty text.
    return QString();
}

QRect onScreen(const QWidget* w)
{
    // The result is in the central widget's coordinates, not the screen's, however deep in pages
    // and group boxes the control sits. It also works for a control whose page is not shown.
    return QRect(w->mapTo(content(), QPoint(0, 0)), w->size());
}

void showPage(int page)
{
    // A control on the window itself can be seen from any page, so the current page is left alone.
    if (page != OnWindow)
        window()->TabPanel1->setValue(page);
}

bool resizeContent(QSize size)
{
    // The window is resized by the difference between the wanted and the present content size,
    // because resize() takes the window's size and not the content's. If the content is 50 pixels
    // too narrow, the window is asked to grow by 50.
    window()->resize(window()->size() + (size - content()->size()));
    // A window manager may answer later, so the size is waited for, up to two seconds. False means
    // that it did not arrive, and the caller has to check for that.
    return QTest::qWaitFor([size] { return content()->size() == size; }, 2000);
}

// Lets the controls in `names` take the focus for one test and puts them back after.
class MadeUsable {
public:
    // Show the page first: the states are read here and put back by the destructor, so a page
    // change in between could alter what was saved. The names must be ones that control() knows,
    // as the pointers are used unchecked.
    explicit MadeUsable(const QStringList& names)
    {
        for (const QString& name : names) {
            QWidget* w = control(name);
            // isHidden() is the control's own hidden flag. isVisible() would also be false for a
            // control that merely sits on a page not shown, and restoring from it would hide that
            // control for good.
            m_saved.push_back({w, w->isHidden(), w->isEnabled()});
            w->show();
            w->setEnabled(true);
        }
    }
    // Runs as well when a failed check returns from the test early, so later tests still find the
    // controls as designed.
    ~MadeUsable()
    {
        for (const Saved& s : m_saved) {
            s.widget->setHidden(s.hidden);
            s.widget->setEnabled(s.enabled);
        }
    }

private:
    struct Saved {
        QWidget* widget;
        bool hidden;
        bool enabled;
    };
    // The widgets belong to the window; these pointers are borrowed for the length of one test.
    QVector<Saved> m_saved;
};

}

class TestWindowDesign : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void controlCarriesItsName_data();
    void controlCarriesItsName();
    void arrayMemberCarriesItsIndex_data();
    void arrayMemberCarriesItsIndex();

    void controlSitsAtItsRectangle_data();
    void controlSitsAtItsRectangle();
    void controlFollowsTheWindowEdges_data();
    void controlFollowsTheWindowEdges();
    void windowCannotShrinkBelowItsMinimum();

    void controlShowsItsDesignText_data();
    void controlShowsItsDesignText();
    void controlVisibleAndEnabledAsDesigned_data();
    void controlVisibleAndEnabledAsDesigned();
    void textStyle_data();
    void textStyle();
    void checkBoxStartsUnchecked_data();
    void checkBoxStartsUnchecked();

    void tabsCarryThePageCaptionsAndPortIsShown();
    void focusMovesThroughThePage_data();
    void focusMovesThroughThePage();
    void activityLogKeepsTheTabKey();
    void textAreaIsReadOnlyButSelectable_data();
    void textAreaIsReadOnlyButSelectable();
    void logScrollsSidewaysWhileTheTerminalWraps();
    void helpTags_data();
    void helpTags();

    void canvasShowsTheSamplePictureAndTakesNoFocus();
    void canvasDrawsItsBackdropFromTheTopLeftUnscaled();
    void byteCountShowsInsideItsLabel();
    void progressBarIsEmptyWithItsMaximum();
    void nonVisualMembersAtDesign();

private:
    void designTable();

    // The page found right after opening, before a test or cleanup() changes it; -1 until then,
    // which is no page's number.
    int m_pageAtOpen = -1;
    // An empty folder that stands in for the help folder and is removed together with the test
    // object.
    QTemporaryDir m_noHelp;
};

void TestWindowDesign::initTestCase()
{
    // Without its help folder the open step stops right after the controls'
    // own open steps, before it acts on any control: what is left is the
    // design. Its closing timer is stopped and the window brought on screen.
    QVERIFY(TestStartup::prepare());
    Globals::appHelpFolder = m_noHelp.path();
    // In the main firmware, with no rate sensed, entering a page keeps its
    // controls as designed.
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    // Set before window() is first called, since that call creates the window and the open step
    // reads this state.
    Globals::m_dwBaudRate = 0;
    QVERIFY(window());
    window()->killTimer->stop();
    window()->move(0, 0);
    window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Read now, because cleanup() selects the Port page after each test and would hide a window
    // that opens on another one.
    m_pageAtOpen = window()->TabPanel1->value();
}

// Back to the Port page at the design size; a test that shows a page does so
// before it shows or hides anything on it.
void TestWindowDesign::cleanup()
{
    // The page change comes first, so that the resize is made with the same page in front each
    // time.
    window()->TabPanel1->setValue(PortPage);
    QVERIFY(resizeContent(QSize(Window1::kDesignWidth, Window1::kDesignHeight)));
}

// ---- names and indexes ----

void TestWindowDesign::controlCarriesItsName_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : allControlNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowDesign::controlCarriesItsName()
{
    QFETCH(QString, name);
    QWidget* w = control(name);
    QVERIFY2(w, "no such member");
    QCOMPARE(w->objectName(), name);
    QVERIFY(window()->isAncestorOf(w));
    // The search goes through all levels below the window, so a second control carrying the same
    // name anywhere in it is caught.
    QCOMPARE(window()->findChildren<QWidget*>(name).size(), 1);
}

void TestWindowDesign::arrayMemberCarriesItsIndex_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("index");
    for (int i = 0; i < 15; ++i)
        QTest::addRow("CommandMacroButton(%d)", i) << "CommandMacroButton" << i;
    for (int i = 0; i < 4; ++i)
        QTest::addRow("imageTimeEstimate(%d)", i) << "imageTimeEstimate" << i;
}

void TestWindowDesign::arrayMemberCarriesItsIndex()
{
    QFETCH(QString, array);
    QFETCH(int, index);
    QWidget* member = control(QStringLiteral("%1(%2)").arg(array).arg(index));
    QVERIFY(member);
    // The object name is the array's name without a number, the same for all its members; the
    // "index" property tells them apart.
    QCOMPARE(member->objectName(), array);
    QCOMPARE(member->property("index").toInt(), index);
}

// ---- geometry ----

// Every control with its page, its window rectangle once the window is open,
// whether it widens and heightens with the window, its text, and whether it
// is visible and enabled at design.
void TestWindowDesign::designTable()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("widens");
    QTest::addColumn<bool>("heightens");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    // Most controls are visible and enabled, so those two have defaults and a row names them just
    // where it differs. The control's name also serves as the name of the data row.
    const auto row = [](const char* name, int page, QRect rect, bool widens, bool heightens, const QString& text,
                        bool visible = true, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << page << rect << widens << heightens << text << visible
                            << enabled;
    };
    // Names for the two flags of a row, which would otherwise read as bare true and false. The
    // first is for the width, the second for the height.
    const bool fixed = false, grows = true;

    row("TabPanel1", OnWindow, {8, 3, 583, 554}, grows, grows, "");

    row("StaticText18", PortPage, {89, 93, 311, 20}, fixed, fixed, "Choose Serial Port connected to Q9:");
    // Their Open handlers make the list 30 high and show the typed-port controls.
    row("SerialPortMenu", PortPage, {89, 125, 142, 30}, fixed, fixed, "");
    row("PortCheck", PortPage, {88, 173, 19, 20}, fixed, fixed, "");
    row("PortField", PortPage, {112, 173, 117, 20}, fixed, fixed, "/dev/ttyUSB0");
    row("RefreshPortButton", PortPage, {296, 125, 160, 20}, fixed, fixed, "Refresh Port List");
    row("TestCommunicationsButton", PortPage, {296, 173, 160, 20}, fixed, fixed, "Test Communications");

    row("StaticText1", FirmwarePage, {37, 39, 149, 20}, fixed, fixed, "Folder Location");
    // The group box and the path field inside it both widen, so the field keeps its distance to
    // the box's right edge: 573 to 560 is 13 pixels at any window width.
    row("GroupBox2", FirmwarePage, {27, 55, 546, 78}, grows, fixed, "");
    row("FolderPath", FirmwarePage, {35, 95, 525, 22}, grows, fixed, "");
    row("StaticText21", FirmwarePage, {37, 75, 213, 20}, fixed, fixed, "Local folder for firmware files:");
    // The buttons stay where they are when the window widens; they do not follow the right edge.
    row("DefaultButton", FirmwarePage, {380, 66, 80, 20}, fixed, fixed, "Default");
    row("BrowseButton", FirmwarePage, {482, 66, 80, 20}, fixed, fixed, "Browse");
    row("StaticText22", FirmwarePage, {37, 139, 149, 20}, fixed, fixed, "Check for New Files");
    row("CheckNewFilesGroup", FirmwarePage, {27, 155, 546, 51}, grows, fixed, "");
    row("GetRevButton", FirmwarePage, {35, 171, 192, 20}, fixed, fixed, "Check Versions Now");
    row("CopyNewFilesButton", FirmwarePage, {352, 171, 210, 20}, fixed, fixed, "Copy New Files from Vantrell");
    row("SerialNumberText", FirmwarePage, {37, 215, 117, 20}, fixed, fixed, "Firmware Versions");
    row("DownloadGroup", FirmwarePage, {27, 231, 546, 155}, grows, fixed, "");
    row("StaticText5", FirmwarePage, {81, 235, 95, 20}, fixed, fixed, "Installed in Q9");
    row("StaticText6", FirmwarePage, {194, 235, 70, 20}, fixed, fixed, "Available");
    // The heading of the Load column starts hidden, like the check boxes and labels under it.
    row("LoadText", FirmwarePage, {275, 235, 70, 20}, fixed, fixed, "Load", false);

    // The version table: one row per firmware item, 16 pixels apart.
    struct TableRow {
        const char* item;
        const char* itemText;
        const char* installed;
        const char* available;
        const char* check;
        const char* load;
        const char* loadText;
        // Not the same for all rows: the first four load labels are 47 pixels wide, the last three
        // 70.
        int loadWidth;
    };
    const TableRow table[] = {
        {"StaticText2", "MCU", "MCUinstalledText", "MCUavailableText", "MCUcheck", "MCUText", "MCU", 47},
        {"StaticText25", "SVGA", "SVGAinstalledText", "SVGAavailableText", "SVGAcheck", "SVGAText", "SVGA", 47},
        {"StaticText26", "FPGA0", "FPGA0installedText", "FPGA0availableText", "FPGA0check", "FPGA0Text", "FPGA 0", 47},
        {"StaticText27", "FPGA1", "FPGA1installedText", "FPGA1availableText", "FPGA1check", "FPGA1Text", "FPGA 1", 47},
        {"StaticText28", "FPGA2", "FPGA2installedText", "FPGA2availableText", "FPGA2check", "FPGA2Text", "FPGA 2", 70},
        {"StaticText281", "FPGA3", "FPGA3installedText", "FPGA3availableText", "FPGA3check", "FPGA3Text", "FPGA 3", 70},
        {"StaticText282", "FPGA4", "FPGA4installedText", "FPGA4availableText", "FPGA4check", "FPGA4Text", "FPGA 4", 70},
    };
    // The tops run from 253 to 349 in steps of 16. The controls are 20 pixels high, so
    // neighbouring rows overlap by 4 pixels by design.
    const int tops[] = {253, 269, 285, 301, 317, 333, 349};
    for (int k = 0; k < 7; ++k) {
        const TableRow& r = table[k];
        const int top = tops[k];
        // The two captions of one item differ: the item column says "FPGA0", while the load column
        // says "FPGA 0" with a space.
        row(r.item, FirmwarePage, {43, top, 50, 20}, fixed, fixed, r.itemText);
        row(r.installed, FirmwarePage, {81, top, 95, 20}, fixed, fixed, "---");
        row(r.available, FirmwarePage, {194, top, 70, 20}, fixed, fixed, "missing");
        // The check box starts both hidden and disabled, whereas its label on the next line is
        // hidden but enabled.
        row(r.check, FirmwarePage, {269, top, 20, 20}, fixed, fixed, "", false, false);
        row(r.load, FirmwarePage, {291, top, r.loadWidth, 20}, fixed, fixed, r.loadText, false, true);
    }

    row("SendQ9Button", FirmwarePage, {350, 251, 210, 20}, fixed, fixed, "Send All Firmware to Q9");
    row("SendQ9AllButton", FirmwarePage, {350, 287, 210, 20}, fixed, fixed, "Send All New Firmware to Q9");
    row("StaticText23", FirmwarePage, {35, 391, 82, 20}, fixed, fixed, "Activity Log");
    row("GroupBox1", FirmwarePage, {27, 407, 546, 142}, grows, grows, "");
    // Grows both ways with the group box around it, so the margins stay as designed: 10 pixels at
    // the right (573 to 563) and 8 at the bottom (549 to 541).
    row("StatusField", FirmwarePage, {35, 417, 528, 124}, grows, grows, "");

    // The two configuration buttons can be seen but not used at first; the focus test has to
    // enable them before Tab can reach them.
    row("SaveConfigButton", ConfigurationPage, {104, 109, 230, 20}, fixed, fixed, "Save Q9 Configuration...", true, false);
    row("RestoreConfigButton", ConfigurationPage, {104, 159, 230, 20}, fixed, fixed, "Restore Q9 Configuration...", true,
        false);

    row("EditMacrosButton", TesterPage, {391, 38, 90, 20}, fixed, fixed, "Edit Macros");
    row("ClearButton", TesterPage, {493, 38, 90, 20}, fixed, fixed, "Clear");
    // Label and field: 5 pixels below their design tops once the window is open.
    row("StaticText19", TesterPage, {15, 42, 447, 20}, fixed, fixed, "Enter Q9 command followed by RETURN:");
    row("TesterField", TesterPage, {15, 70, 568, 25}, grows, fixed, "");
    // Although about as wide as the fields above and below it, this box keeps its size: the macro
    // buttons in it do not move either.
    row("GroupBox3", TesterPage, {15, 96, 576, 105}, fixed, fixed, "");
    row("TesterTermField", TesterPage, {15, 211, 568, 329}, grows, grows, "");
    // The macro buttons, three rows of five; the first row's second button sits a pixel further left.
    row("CommandMacroButton(0)", TesterPage, {22, 110, 100, 20}, fixed, fixed, "Macro 1");
    row("CommandMacroButton(1)", TesterPage, {136, 110, 100, 20}, fixed, fixed, "Macro 2");
    // The columns start at 22, 137, 252, 368 and 484 and the rows at 110, 138 and 166. The steps
    // between columns are 115 or 116 pixels, so the positions are written out and not computed.
    row("CommandMacroButton(2)", TesterPage, {252, 110, 100, 20}, fixed, fixed, "Macro 3");
    row("CommandMacroButton(3)", TesterPage, {368, 110, 100, 20}, fixed, fixed, "Macro 4");
    row("CommandMacroButton(4)", TesterPage, {484, 110, 100, 20}, fixed, fixed, "Macro 5");
    row("CommandMacroButton(5)", TesterPage, {22, 138, 100, 20}, fixed, fixed, "Macro 6");
    row("CommandMacroButton(6)", TesterPage, {137, 138, 100, 20}, fixed, fixed, "Macro 7");
    row("CommandMacroButton(7)", TesterPage, {252, 138, 100, 20}, fixed, fixed, "Macro 8");
    row("CommandMacroButton(8)", TesterPage, {368, 138, 100, 20}, fixed, fixed, "Macro 9");
    row("CommandMacroButton(9)", TesterPage, {484, 138, 100, 20}, fixed, fixed, "Macro 10");
    row("CommandMacroButton(10)", TesterPage, {22, 166, 100, 20}, fixed, fixed, "Macro 11");
    row("CommandMacroButton(11)", TesterPage, {137, 166, 100, 20}, fixed, fixed, "Macro 12");
    row("CommandMacroButton(12)", TesterPage, {252, 166, 100, 20}, fixed, fixed, "Macro 13");
    row("CommandMacroButton(13)", TesterPage, {368, 166, 100, 20}, fixed, fixed, "Macro 14");
    row("CommandMacroButton(14)", TesterPage, {484, 166, 100, 20}, fixed, fixed, "Macro 15");

    row("StaticText24", CapturePage, {67, 355, 230, 20}, fixed, fixed, "Capture Image time estimate:");
    // The four estimates are shown greyed out: visible, yet disabled.
    row("imageTimeEstimate(0)", CapturePage, {67, 377, 188, 20}, fixed, fixed, "270 seconds at 4800 bps", true, false);
    row("imageTimeEstimate(1)", CapturePage, {67, 399, 188, 20}, fixed, fixed, "135 seconds at 9600 bps", true, false);
    row("imageTimeEstimate(2)", CapturePage, {67, 421, 188, 20}, fixed, fixed, "70 seconds at 19200 bps", true, false);
    row("imageTimeEstimate(3)", CapturePage, {67, 443, 188, 20}, fixed, fixed, "35 seconds at 38400 bps", true, false);
    row("bytesReadLabel", CapturePage, {353, 377, 194, 20}, fixed, fixed, "Bytes read:", false);
    // Lies within the label of the row above, from 429 to 529 inside 353 to 547.
    // byteCountShowsInsideItsLabel() checks that it ends up on top.
    row("bytesReadText", CapturePage, {429, 377, 100, 20}, fixed, fixed, "0", false);
    row("imageBytesReadProgress", CapturePage, {353, 409, 194, 15}, fixed, fixed, "", false);
    // Group 5 pixels higher and taller, picture 7 lower, once the window is
    // open: their lower edges meet at 344.
    row("GroupBox4", CapturePage, {62, 55, 490, 289}, fixed, fixed, "");
    row("pictureBox", CapturePage, {67, 72, 480, 272}, fixed, fixed, "");
    row("CaptureImageButton", CapturePage, {429, 436, 118, 20}, fixed, fixed, "Capture Image");
}

void TestWindowDesign::controlSitsAtItsRectangle_data() { designTable(); }

// Measures without showing the control's page, at the design size the window has between tests.
void TestWindowDesign::controlSitsAtItsRectangle()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QWidget* w = control(name);
    QVERIFY(w);
    QCOMPARE(onScreen(w), rect);
}

void TestWindowDesign::controlFollowsTheWindowEdges_data() { designTable(); }

void TestWindowDesign::controlFollowsTheWindowEdges()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(bool, widens);
    QFETCH(bool, heightens);
    QWidget* w = control(name);
    QVERIFY(w);

    // Both directions grow in one step, so one row shows at once whether a control follows the
    // right edge, the lower edge, both or neither.
    QVERIFY(resizeContent(QSize(Window1::kDesignWidth, Window1::kDesignHeight) + kGrowth));
    // The top left corner is expected to stay put for all controls. StatusField, at (35, 417) and
    // 528 by 124, should become 628 by 204 there; a fixed button keeps its rectangle.
    QRect expected = rect;
    if (widens)
        expected.setWidth(rect.width() + kGrowth.width());
    if (heightens)
        expected.setHeight(rect.height() + kGrowth.height());
    QCOMPARE(onScreen(w), expected);

    // And back: nothing drifts.
    QVERIFY(resizeContent(QSize(Window1::kDesignWidth, Window1::kDesignHeight)));
    QCOMPARE(onScreen(w), rect);
}

void TestWindowDesign::windowCannotShrinkBelowItsMinimum()
{
    // From the design size, so that the resize is seen to arrive.
    QVERIFY(resizeContent(QSize(Window1::kDesignWidth, Window1::kDesignHeight)));
    // Smaller than the minimum both ways, so that width and height are both held back.
    window()->resize(400, 300);
    // Waited for to the end: the window manager's late answer to an earlier
    // resize can change the size first on a busy machine.
    QTRY_COMPARE(content()->size(), QSize(Window1::kMinWidth, Window1::kMinHeight));
    // The content has its size now, but its controls may still have moves pending; these have to
    // be done before they are measured.
    runPendingEvents();
    // The minimum is 10 pixels lower than the design: only the growing controls give way.
    QCOMPARE(onScreen(window()->TabPanel1), QRect(8, 3, 583, 544));
    // The log gives up the full 10 pixels of height, from 124 to 114, and keeps its width, since
    // the minimum width is that of the design.
    QCOMPARE(onScreen(window()->StatusField), QRect(35, 417, 528, 114));
    QCOMPARE(onScreen(window()->SendQ9AllButton), QRect(350, 287, 210, 20));
}

// ---- what each control shows ----

void TestWindowDesign::controlShowsItsDesignText_data() { designTable(); }

// Reads the texts without turning to the page, because a control holds its text whether or not it
// is shown.
void TestWindowDesign::controlShowsItsDesignText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget* w = control(name);
    QVERIFY(w);
    QCOMPARE(shownText(w), text);
}

void TestWindowDesign::controlVisibleAndEnabledAsDesigned_data() { designTable(); }

void TestWindowDesign::controlVisibleAndEnabledAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QWidget* w = control(name);
    QVERIFY(w);
    // A control on a page that is not in front reports itself as not visible, so its page has to
    // be shown before the check.
    showPage(page);
    QCOMPARE(w->isVisible(), visible);
    QCOMPARE(w->isEnabled(), enabled);
}

void TestWindowDesign::textStyle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixels");        // 0: the toolkit's default for the control
    QTest::addColumn<bool>("headerColour");
    QTest::addColumn<bool>("underlined");
    QTest::addColumn<int>("alignment");     // of a label; 0: not checked

    // Vertically centred, unlike the wrapping headers, which are aligned to the top. textStyle()
    // relies on that difference to recognise a header.
    const int left = Qt::AlignLeft | Qt::AlignVCenter, centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const int header = kWrappingHeader;
    QTest::newRow("tabs") << "tabs" << 12 << false << false << 0;
    QTest::newRow("StaticText18") << "StaticText18" << 0 << false << false << 0;
    QTest::newRow("SerialPortMenu") << "SerialPortMenu" << 0 << false << false << 0;
    QTest::newRow("PortField") << "PortField" << 0 << false << false << 0;
    QTest::newRow("StaticText1") << "StaticText1" << 12 << true << false << header;
    QTest::newRow("StaticText22") << "StaticText22" << 12 << true << false << header;
    QTest::newRow("SerialNumberText") << "SerialNumberText" << 12 << true << false << header;
    QTest::newRow("StaticText23") << "StaticText23" << 12 << true << false << header;
    QTest::newRow("StaticText21") << "StaticText21" << 12 << false << false << 0;
    // Inside a group box, yet at the default size.
    QTest::newRow("DefaultButton") << "DefaultButton" << 0 << false << false << 0;
    QTest::newRow("FolderPath") << "FolderPath" << 0 << false << false << 0;
    QTest::newRow("GetRevButton") << "GetRevButton" << 0 << false << false << 0;
    QTest::newRow("SendQ9Button") << "SendQ9Button" << 0 << false << false << 0;
    QTest::newRow("CommandMacroButton(7)") << "CommandMacroButton(7)" << 0 << false << false << 0;
    QTest::newRow("CaptureImageButton") << "CaptureImageButton" << 0 << false << false << 0;
    QTest::newRow("StaticText5") << "StaticText5" << 12 << false << false << centred;
    QTest::newRow("StaticText6") << "StaticText6" << 12 << false << false << centred;
    QTest::newRow("LoadText") << "LoadText" << 12 << false << false << left;
    QTest::newRow("StaticText2") << "StaticText2" << 12 << false << false << left;
    QTest::newRow("StaticText282") << "StaticText282" << 12 << false << false << left;
    QTest::newRow("MCUinstalledText") << "MCUinstalledText" << 12 << false << false << centred;
    QTest::newRow("FPGA4availableText") << "FPGA4availableText" << 12 << false << false << centred;
    QTest::newRow("SVGAText") << "SVGAText" << 12 << false << false << left;
    QTest::newRow("FPGA3Text") << "FPGA3Text" << 12 << false << false << left;
    QTest::newRow("StatusField") << "StatusField" << 12 << false << false << 0;
    QTest::newRow("StaticText19") << "StaticText19" << 12 << false << false << 0;
    QTest::newRow("TesterField") << "TesterField" << 0 << false << false << 0;
    // The one underlined control in the table; for all others the test demands that there is no
    // underline.
    QTest::newRow("StaticText24") << "StaticText24" << 0 << false << true << 0;
    QTest::newRow("imageTimeEstimate(2)") << "imageTimeEstimate(2)" << 0 << false << false << 0;
    QTest::newRow("bytesReadLabel") << "bytesReadLabel" << 0 << false << false << 0;
}

void TestWindowDesign::textStyle()
{
    QFETCH(QString, name);
    QFETCH(int, pixels);
    QFETCH(bool, headerColour);
    QFETCH(bool, underlined);
    QFETCH(int, alignment);
    QWidget* w = control(name);
    QVERIFY(w);

    // The default is asked for this control's class, as the toolkit may give, say, buttons and
    // labels different fonts.
    const QFont defaultFont = QApplication::font(w);
    // Qt gives -1 as the point size of a font set in pixels, and -1 as the pixel size of one set
    // in points. Comparing points therefore catches a control that was given a pixel size where
    // the default is in points.
    if (pixels == 0)
        QCOMPARE(w->font().pointSizeF(), defaultFont.pointSizeF());
    else
        QCOMPARE(w->font().pixelSize(), pixels);
    QCOMPARE(w->font().family(), defaultFont.family());
    QVERIFY(!w->font().bold());
    QVERIFY(!w->font().italic());
    QCOMPARE(w->font().underline(), underlined);

    const QColor header(0x00, 0x46, 0xD7);
    // Works both ways: a header has to have this blue, and a control not marked as a header must
    // not have it.
    QCOMPARE(w->palette().color(QPalette::WindowText) == header, headerColour);

    // A nonzero alignment also claims that the control is a label, so the cast has to succeed.
    if (alignment) {
        auto* label = qobject_cast<QLabel*>(w);
        QVERIFY(label);
        QCOMPARE(int(label->alignment()), alignment);
        // The value doubles as the mark of a header: a label aligned to the left and top is also
        // expected to wrap its words.
        if (alignment == kWrappingHeader)
            QVERIFY(label->wordWrap());
    }
}

void TestWindowDesign::checkBoxStartsUnchecked_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"PortCheck", "MCUcheck", "SVGAcheck", "FPGA0check", "FPGA1check", "FPGA2check",
                             "FPGA3check", "FPGA4check"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWindowDesign::checkBoxStartsUnchecked()
{
    QFETCH(QString, name);
    auto* box = qobject_cast<QCheckBox*>(control(name));
    QVERIFY(box);
    QCOMPARE(box->checkState(), Qt::Unchecked);
    // The box itself has no caption. What the user reads beside it is a separate label, for
    // instance MCUText next to MCUcheck.
    QVERIFY(box->text().isEmpty());
}

// ---- pages and keyboard ----

void TestWindowDesign::tabsCarryThePageCaptionsAndPortIsShown()
{
    TabPanel* panel = window()->TabPanel1;
    const QStringList captions = {"Port", "Firmware", "Configuration", "Command Tester", "Capture Image"};
    // Compared first, because the loop below checks the five expected captions and would not
    // notice a sixth tab.
    QCOMPARE(panel->tabBar()->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(panel->tabBar()->tabText(i), captions[i]);

    // Uses the page noted at opening; the current one says nothing here, since cleanup() has
    // selected Port by now.
    QCOMPARE(m_pageAtOpen, int(PortPage));
    QVERIFY(window()->StaticText18->isVisible());
    QVERIFY(window()->RefreshPortButton->isVisible());
    // A control of the Firmware page and one of the Command Tester page stand for the pages
    // behind, which must not show through.
    QVERIFY(!window()->DefaultButton->isVisible());
    QVERIFY(!window()->EditMacrosButton->isVisible());
    QCOMPARE(window()->SerialPortMenu->count(), 0);
    // An empty list has no current entry, which the combo box reports as -1.
    QCOMPARE(window()->SerialPortMenu->currentIndex(), -1);
}

void TestWindowDesign::focusMovesThroughThePage_data()
{
    QTest::addColumn<int>("page");
    // Controls the row needs shown and enabled: Tab passes over hidden and disabled ones, so they
    // would be missing from the order.
    QTest::addColumn<QStringList>("madeUsable");
    QTest::addColumn<QStringList>("order");   // from the tabs on, one Tab at a time

    // The typed-port controls are shown once the window has opened.
    QTest::newRow("Port, typed port shown")
        << int(PortPage) << QStringList{"PortCheck", "PortField"}
        << QStringList{"SerialPortMenu", "RefreshPortButton", "PortCheck", "PortField", "TestCommunicationsButton",
                       "tabs"};
    // The log keeps the Tab key, so the focus stays there.
    QTest::newRow("Firmware, Load column hidden")
        << int(FirmwarePage) << QStringList{}
        << QStringList{"DefaultButton", "BrowseButton", "FolderPath", "GetRevButton", "CopyNewFilesButton",
                       "SendQ9Button", "SendQ9AllButton", "StatusField", "StatusField"};
    // Also the order in which Tab is expected to visit the boxes, from the top of the version
    // table down, after the two send buttons and before the log.
    const QStringList loadBoxes = {"MCUcheck", "SVGAcheck", "FPGA0check", "FPGA1check",
                                   "FPGA2check", "FPGA3check", "FPGA4check"};
    QTest::newRow("Firmware, Load column usable")
        << int(FirmwarePage) << loadBoxes
        << QStringList{"DefaultButton", "BrowseButton", "FolderPath", "GetRevButton", "CopyNewFilesButton",
                       "SendQ9Button", "SendQ9AllButton"} + loadBoxes + QStringList{"StatusField"};
    QTest::newRow("Configuration, buttons enabled")
        << int(ConfigurationPage) << QStringList{"SaveConfigButton", "RestoreConfigButton"}
        << QStringList{"SaveConfigButton", "RestoreConfigButton", "tabs"};
    // The typing field comes before the 15 macro buttons, which follow in the order of their
    // index.
    QStringList tester = {"EditMacrosButton", "ClearButton", "TesterField"};
    for (int i = 0; i < 15; ++i)
        tester << QStringLiteral("CommandMacroButton(%1)").arg(i);
    // Ending on the tabs shows that the order closes into a ring, and that the terminal, unlike
    // the activity log, lets Tab through.
    tester << "TesterTermField" << "tabs";
    QTest::newRow("Command Tester") << int(TesterPage) << QStringList{} << tester;
    QTest::newRow("Capture Image") << int(CapturePage) << QStringList{}
                                   << QStringList{"CaptureImageButton", "tabs"};
}

void TestWindowDesign::focusMovesThroughThePage()
{
    QFETCH(int, page);
    QFETCH(QStringList, madeUsable);
    QFETCH(QStringList, order);

    window()->activateWindow();
    // A window that is not active has no focus widget, so the checks below would fail for a reason
    // unrelated to the order.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    showPage(page);
    // Made after the page is shown and destroyed when the test returns, before cleanup() changes
    // the page again.
    const MadeUsable usable(madeUsable);

    QWidget* tabs = window()->TabPanel1->tabBar();
    tabs->setFocus(Qt::TabFocusReason);
    // The walk starts from the tab bar, so the first name in a row's order is the control reached
    // by the first Tab.
    QTRY_COMPARE(QApplication::focusWidget(), tabs);
    QStringList seen;
    for (int i = 0; i < order.size(); ++i) {
        QWidget* from = QApplication::focusWidget();
        QVERIFY(from);
        // The key goes to whichever control has the focus now, so a control that swallows Tab
        // appears again as the next stop. That is why the Firmware row lists StatusField twice.
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        const auto it = std::find_if(order.cbegin(), order.cend(),
                                     [now](const QString& name) { return control(name) == now; });
        // A stop that the row does not list is noted with a question mark, for example
        // "ClearButton?", and a lost focus as "none", so that a failed comparison tells where Tab
        // went.
        seen << (it == order.cend() ? (now ? now->objectName() + QStringLiteral("?") : QStringLiteral("none")) : *it);
    }
    QCOMPARE(seen, order);
}

void TestWindowDesign::activityLogKeepsTheTabKey()
{
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    showPage(FirmwarePage);
    QTextEdit* log = window()->StatusField;
    log->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), log);
    QTest::keyClick(log, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), log);
    // Shift+Tab reaches a widget as the Backtab key with Shift held, so it is sent in that form.
    QTest::keyClick(log, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), log);
    // The log keeps the key without writing it: as it is read-only, no tab character may turn up
    // in the text.
    QVERIFY(log->toPlainText().isEmpty());
}

void TestWindowDesign::textAreaIsReadOnlyButSelectable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::newRow("StatusField") << "StatusField" << int(FirmwarePage);
    QTest::newRow("TesterTermField") << "TesterTermField" << int(TesterPage);
}

void TestWindowDesign::textAreaIsReadOnlyButSelectable()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    auto* area = qobject_cast<QTextEdit*>(control(name));
    QVERIFY(area);
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    showPage(page);
    // Setting text from the program still works on a read-only area; what must not work is typing,
    // tried next with letters, Backspace and Return.
    area->setPlainText(QStringLiteral("Q9 answered"));
    area->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), area);

    QTest::keyClicks(area, QStringLiteral("typed"));
    QTest::keyClick(area, Qt::Key_Backspace);
    QTest::keyClick(area, Qt::Key_Return);
    QCOMPARE(area->toPlainText(), QStringLiteral("Q9 answered"));

    // Goes to the start of the text, so that Shift+End on the next line selects the whole single
    // line. This needs a text cursor that the keyboard can move, which a read-only area lacks
    // unless it is set up to have one.
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(area->textCursor().selectedText(), QStringLiteral("Q9 answered"));
    // The window is shared and other tests expect these areas to be empty.
    area->clear();
}

void TestWindowDesign::logScrollsSidewaysWhileTheTerminalWraps()
{
    // 400 letters without a space: too long for either area, and with no gap to wrap at, so the
    // terminal has to break inside the word.
    const QString longLine = QString(40, u'x').repeated(10);

    showPage(FirmwarePage);
    QTextEdit* log = window()->StatusField;
    log->setPlainText(longLine);
    // The scroll bar appears once the text has been laid out, which may come after setPlainText()
    // has returned.
    QTRY_VERIFY(log->horizontalScrollBar()->isVisible());
    QVERIFY(log->horizontalScrollBar()->maximum() > 0);
    log->clear();

    showPage(TesterPage);
    QTextEdit* terminal = window()->TesterTermField;
    terminal->setPlainText(longLine);
    // Laid out, in lines that wrap: the scroll bar follows from that layout.
    QTRY_VERIFY(terminal->document()->size().height() > 2 * terminal->fontMetrics().height());
    // Lets the layout's effect on the scroll bar arrive; checking at once could pass merely
    // because the bar had not been updated yet.
    runPendingEvents();
    QVERIFY(!terminal->horizontalScrollBar()->isVisible());
    // Hidden alone would not do: a bar can be switched off while text runs out of view. A maximum
    // of 0 shows that there is nothing to scroll to.
    QCOMPARE(terminal->horizontalScrollBar()->maximum(), 0);
    terminal->clear();
}

void TestWindowDesign::helpTags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::newRow("SerialPortMenu") << "SerialPortMenu" << "Choose port connected to the Q9";
    QTest::newRow("RefreshPortButton") << "RefreshPortButton"
                                       << "Refresh available port list after plugging in a USB to Serial Adapter";
    // The rows with an empty tag check that the control has no help text at all.
    QTest::newRow("TabPanel1") << "TabPanel1" << "";
    QTest::newRow("TestCommunicationsButton") << "TestCommunicationsButton" << "";
    QTest::newRow("SendQ9Button") << "SendQ9Button" << "";
}

void TestWindowDesign::helpTags()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QWidget* w = control(name);
    QVERIFY(w);
    QCOMPARE(w->toolTip(), tag);
}

// ---- capture page ----

void TestWindowDesign::canvasShowsTheSamplePictureAndTakesNoFocus()
{
    PictureBox* canvas = window()->pictureBox;
    const QImage& sample = Pictures::sample();
    QVERIFY(!sample.isNull());
    // The picture has to fit the 480 by 272 canvas, or the point in its middle, used below, might
    // fall outside what is drawn.
    QVERIFY(sample.width() <= 480 && sample.height() <= 272);
    QCOMPARE(canvas->backdrop(), sample);
    QCOMPARE(canvas->focusPolicy(), Qt::NoFocus);
    QCOMPARE(canvas->parentWidget(), window()->GroupBox4);

    showPage(CapturePage);
    // grab() has the widget paint itself into a picture, so the check does not depend on what
    // covers the window on the screen.
    const QImage shown = canvas->grab().toImage();
    const QPoint inside(sample.width() / 2, sample.height() / 2);
    // The same coordinates are read in the canvas and in the sample, which match if the picture is
    // drawn unscaled from the top left corner. The middle would show a shift or a scaling that the
    // corner alone might not.
    QCOMPARE(shown.pixelColor(inside), sample.pixelColor(inside));
    QCOMPARE(shown.pixelColor(0, 0), sample.pixelColor(0, 0));
}

void TestWindowDesign::canvasDrawsItsBackdropFromTheTopLeftUnscaled()
{
    PictureBox* canvas = window()->pictureBox;
    const QImage saved = canvas->backdrop();
    // Much smaller than the canvas, so that centring, stretching and tiling would each put red
    // where it is not expected or leave it out where it is.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::red);
    canvas->setBackdrop(small);
    showPage(CapturePage);
    const QImage shown = canvas->grab().toImage();
    // Put back before the checks, because a failed one leaves the function at once and would leave
    // the red picture for the tests that follow.
    canvas->setBackdrop(saved);

    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    // The last pixel of a 100 by 50 picture is (99, 49). The next two checks look just past its
    // right edge and just below its lower one, and the last looks far out, where a stretched
    // picture would reach.
    QCOMPARE(shown.pixelColor(99, 49), QColor(Qt::red));
    QVERIFY(shown.pixelColor(100, 10) != QColor(Qt::red));
    QVERIFY(shown.pixelColor(10, 50) != QColor(Qt::red));
    QVERIFY(shown.pixelColor(300, 200) != QColor(Qt::red));
}

void TestWindowDesign::byteCountShowsInsideItsLabel()
{
    showPage(CapturePage);
    // Both labels start hidden, and childAt() further down passes over hidden widgets.
    const MadeUsable shown({"bytesReadLabel", "bytesReadText"});
    QLabel* label = window()->bytesReadLabel;
    QLabel* count = window()->bytesReadText;
    // The count lies within the label's rectangle, so without the right stacking order the label
    // would cover it.
    QVERIFY(onScreen(label).contains(onScreen(count)));
    // Drawn over the label, where the words "Bytes read:" end.
    const QPoint inCount = count->mapTo(count->parentWidget(), QPoint(5, 10));
    QCOMPARE(count->parentWidget()->childAt(inCount), count);
}

void TestWindowDesign::progressBarIsEmptyWithItsMaximum()
{
    QProgressBar* bar = window()->imageBytesReadProgress;
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 4000);
    // A new QProgressBar has the value -1 until one is set, so 0 shows that the window has set it.
    QCOMPARE(bar->value(), 0);
}

// ---- non-visual members ----

void TestWindowDesign::nonVisualMembersAtDesign()
{
    Window1* w = window();
    // The pointers are checked first, as everything below goes through them.
    QVERIFY(w->Timer1 && w->killTimer && w->MyShell && w->Serial1);
    QCOMPARE(w->Timer1->objectName(), QStringLiteral("Timer1"));
    QCOMPARE(w->killTimer->objectName(), QStringLiteral("killTimer"));
    QCOMPARE(w->MyShell->objectName(), QStringLiteral("MyShell"));
    QCOMPARE(w->Serial1->objectName(), QStringLiteral("Serial1"));

    // Both timers are off until something starts them, also once what the
    // window left pending has run.
    runPendingEvents();
    QCOMPARE(w->Timer1->interval(), 500);
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(w->killTimer->interval(), 250);
    // initTestCase() stopped this timer after opening the window, so this shows that nothing has
    // started it again since.
    QVERIFY(!w->killTimer->isActive());

    QCOMPARE(w->MyShell->mode(), ProgramRunner::Mode::Synchronous);
    QCOMPARE(w->MyShell->timeout(), 0);

    QVERIFY(!w->Serial1->isOpen());
    // The rate is already set while the port is closed and has no name, so it can be checked
    // without a device.
    QCOMPARE(w->Serial1->baudRate(), 38400);
    QVERIFY(w->Serial1->portName().isEmpty());
}

QTEST_MAIN(TestWindowDesign)
#include "tst_window_design.moc"
