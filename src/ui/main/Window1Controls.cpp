/*
 * Builds the main window's controls, timers, program runner and serial port in one pass. The
 * constructor runs CreateControls() after Layout(), because every page hangs in the content area
 * and every rectangle goes to the design layout made there. Small helpers create a control under
 * its parent, name it and set its text; CreateControls() then places it with its edge locks and
 * connects its signals to the window's handlers. The results stay in the window's public members,
 * and the focus chain is laid last, when all of them exist. Four Open methods, run later by
 * OpenControls(), shift controls from the positions given here.
 */
#include "ui/main/Window1.h"

#include "platform/ControlEvents.h"
#include "platform/PictureBox.h"
#include "platform/ProgramRunner.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "platform/TextColour.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace {

using Lock = DesignLayout::Lock;
// Edge sets handed to the design layout with each rectangle. Push buttons take kLeftTop, the wide
// boxes and edit lines kLeftRight, and the tab panel, the log with its box and the terminal
// kAllEdges.
constexpr DesignLayout::Locks kNoLock = Lock::None;
constexpr DesignLayout::Locks kLeftTop = Lock::Left | Lock::Top;
constexpr DesignLayout::Locks kLeftRight = Lock::Left | Lock::Right;
constexpr DesignLayout::Locks kAllEdges = Lock::Left | Lock::Top | Lock::Right | Lock::Bottom;

// The design's text size 12 is measured in pixels: that is what its label
// rectangles were drawn for; at 12 points the captions would wrap or clip.
constexpr int kLargeText = 12;
const QColor kHeaderColour(0x00, 0x46, 0xD7);

// Design periods of the timers, in milliseconds.
constexpr int kTimer1Period = 500;
constexpr int kKillTimerPeriod = 250;

constexpr int kProgressMaximum = 4000;

// Version table: rows are 16 pixels apart but 20 high, so neighbours overlap.
constexpr int kTableTop = 253;
constexpr int kRowPitch = 16;
constexpr int kRowHeight = 20;
// The columns overlap as the rows do: a name cell runs from x 43 to 93 while the installed cell
// starts at 81. The names are left-aligned and the versions centred, so a longer text in either
// can run into the other.
constexpr int kItemLeft = 43, kItemWidth = 50;
constexpr int kInstalledLeft = 81, kInstalledWidth = 95;
constexpr int kAvailableLeft = 194, kAvailableWidth = 70;
constexpr int kLoadCheckLeft = 269, kLoadCheckWidth = 20;
constexpr int kLoadLabelLeft = 291;
constexpr int kLoadLabelWidth = 47, kWideLoadLabelWidth = 70;   // FPGA 2 to 4 need the wider one

// What the version cells show before any folder scan or device check.
const QString kNotInstalled = QStringLiteral("---");
const QString kNotAvailable = QStringLiteral("missing");

// Macro buttons: three rows of five; the first row's second column sits one pixel further left.
constexpr int kMacroColumns = 5;
// The three rows start at y 110, 138 and 166; the last ends at 186, inside GroupBox3, which
// reaches from 96 to 201.
constexpr int kMacroTop = 110;
constexpr int kMacroRowPitch = 28;
constexpr int kMacroLeftFirstRow[kMacroColumns] = {22, 136, 252, 368, 484};
constexpr int kMacroLeftOtherRows[kMacroColumns] = {22, 137, 252, 368, 484};
// Must hold each index from 0 to 14 exactly once: an index left out leaves a null slot in
// m_CommandMacroButton. The order affects only how the buttons lie among their siblings, since
// position, caption and slot all come from the index.
constexpr int kMacroCreationOrder[Window1::kCommandMacroButtonCount] = {0, 1, 2, 3, 4, 8, 7, 6, 5, 9, 13, 12, 11, 10, 14};

constexpr int kEstimateTop = 377;
constexpr int kEstimatePitch = 22;
const char* const kEstimateTexts[Window1::kImageTimeEstimateCount] = {
    "270 seconds at 4800 bps", "135 seconds at 9600 bps", "70 seconds at 19200 bps", "35 seconds at 38400 bps"};

// Hands the control back with its own type, so that creating, naming and storing it fit in one
// expression. The name is read as Latin-1.
template <typename W>
W* named(W* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Changes a copy of the control's present font, so family and style stay as they are. Qt passes a
// font set on a parent down to its children, so call this on the control itself and not on a
// container.
void setTextSize(QWidget* control, int pixels)
{
    QFont font = control->font();
    font.setPixelSize(pixels);
    control->setFont(font);
}

// The parent decides on which page or in which box the control shows, and it also owns the
// control: Qt deletes it together with the parent.
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    return named(new QLabel(text, parent), name);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    return named(new QPushButton(caption, parent), name);
}

// A header above one of the Firmware page's sections.
QLabel* header(QWidget* parent, const char* name, const QString& text)
{
    QLabel* header = label(parent, name, text);
    // A caption that wraps keeps its first line whole within the height.
    header->setWordWrap(true);
    // The top alignment is what keeps the first line in view: a wrapped caption centred vertically
    // in 20 pixels would be cut at both ends.
    header->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextSize(header, kLargeText);
    TextColour::Set(header, QPalette::WindowText, kHeaderColour);
    return header;
}

QGroupBox* groupBox(QWidget* parent, const char* name)
{
    // No caption, so the group's text size shows nowhere; set on the box it
    // would pass to the controls inside, which keep the default size.
    return named(new QGroupBox(parent), name);
}

// Callers pass the horizontal alignment only; the vertical centring is added here. It keeps the
// 12-pixel text in the middle of its 20-pixel cell, so that texts in neighbouring rows stay apart
// although their cells overlap by 4 pixels.
QLabel* tableLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment alignment)
{
    QLabel* cell = label(parent, name, text);
    setTextSize(cell, kLargeText);
    cell->setAlignment(alignment | Qt::AlignVCenter);
    return cell;
}

// Row 0 is at y 253 and row 6 at 253 + 16 * 6 = 349, ending at 369, still inside DownloadGroup,
// whose lower edge is at 386. The result is in coordinates of the content area, as the design
// layout expects, not relative to the group box.
QRect tableCell(int row, int left, int width)
{
    return QRect(left, kTableTop + kRowPitch * row, width, kRowHeight);
}

// A read-only text area whose text can still be selected and copied,
// by mouse and by keyboard.
void makeReadOnlyArea(QTextEdit* area)
{
    // The order matters: setReadOnly() replaces the interaction flags with its own, which allow
    // selection by mouse only, so the keyboard flag has to be set after it. Neither flag given
    // below allows editing.
    area->setReadOnly(true);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Qt moves the focus on with Tab out of a read-only editor whatever
// tabChangesFocus says; this keeps Tab and Backtab in the area. It sits
// behind the area's own KeyDown handler, which still sees the key.
class KeepTabKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast below is valid for key events only, so the type is tested first. Everything but
        // a key press passes on untouched.
        if (event->type() != QEvent::KeyPress)
            return false;
        // Returning true ends the event here, before the editor or Qt's focus handling gets it.
        // Shift+Tab arrives as Key_Backtab, hence the second test; other modifiers are not looked
        // at, so Ctrl+Tab is held back too.
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }
};

// Links neighbours pair by pair: A, B, C becomes (A, B) and then (B, C). Qt needs the pairs in
// this sequence, because each call puts its second widget right behind the first. An empty list or
// a single entry links nothing.
void chainFocus(const QList<QWidget*>& order)
{
    QWidget* previous = nullptr;
    for (QWidget* next : order) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

}

// Counts from 0, so "Macro 1" is index 0. An index such as -1 or 15 gives nullptr, and so does any
// index before CreateControls() has run.
QPushButton* Window1::CommandMacroButton(int index) const
{
    return index >= 0 && index < kCommandMacroButtonCount ? m_CommandMacroButton[index] : nullptr;
}

// Takes 0 to 3 in the order of kEstimateTexts; anything else gives nullptr.
QLabel* Window1::imageTimeEstimate(int index) const
{
    return index >= 0 && index < kImageTimeEstimateCount ? m_imageTimeEstimate[index] : nullptr;
}

// Runs once, from the constructor. Signals are live from their connect line on, while controls
// further down are still nullptr; that is why starting texts and states are set before the
// connects. Keep that order when adding a control, or its handler may run against a half-built
// window.
void Window1::CreateControls()
{
    // ---- tab panel ----
    TabPanel1 = named(new TabPanel(m_content), "TabPanel1");
    // All rectangles in this method are measured from the content area below the menu bar,
    // whatever the control's parent is. At the design width of 600 the panel ends at x 591.
    m_layout->place(TabPanel1, QRect(8, 3, 583, 554), kAllEdges);
    setTextSize(TabPanel1->tabBar(), kLargeText);
    // The pages are the parents of what follows, and their order here is the order of the tabs.
    // Only one page shows at a time, so controls on different pages may share coordinates.
    QWidget* portPage = TabPanel1->addPage(QStringLiteral("Port"));
    QWidget* firmwarePage = TabPanel1->addPage(QStringLiteral("Firmware"));
    QWidget* configurationPage = TabPanel1->addPage(QStringLiteral("Configuration"));
    QWidget* testerPage = TabPanel1->addPage(QStringLiteral("Command Tester"));
    QWidget* capturePage = TabPanel1->addPage(QStringLiteral("Capture Image"));
    // Connected after the pages are added, so that a change of page during the adding cannot reach
    // the handler before the other controls exist.
    connect(TabPanel1, &TabPanel::Change, this, &Window1::TabPanel1_Change);

    // ---- Port page ----
    StaticText18 = label(portPage, "StaticText18", QStringLiteral("Choose Serial Port connected to Q9:"));
    m_layout->place(StaticText18, QRect(89, 93, 311, 20), kNoLock);

    SerialPortMenu = named(new QComboBox(portPage), "SerialPortMenu");
    SerialPortMenu->setToolTip(QStringLiteral("Choose port connected to the Q9"));
    m_layout->place(SerialPortMenu, QRect(89, 125, 142, 20), kNoLock);
    // Qt sends this signal for changes made by code as well, including the step from no row to the
    // first one when an empty menu is filled. Code that fills the menu therefore runs
    // SerialPortMenu_Change() unless it blocks the signal.
    connect(SerialPortMenu, &QComboBox::currentIndexChanged, this, &Window1::SerialPortMenu_Change);

    PortCheck = named(new QCheckBox(portPage), "PortCheck");
    // An explicit hide() outlasts the showing of the page: the box stays hidden until it is itself
    // shown again. The same goes for the other controls hidden in this method.
    PortCheck->hide();
    m_layout->place(PortCheck, QRect(88, 173, 19, 20), kNoLock);
    connect(PortCheck, &QCheckBox::toggled, this, &Window1::PortCheck_Action);

    PortField = named(new QLineEdit(QStringLiteral("/dev/ttyUSB0"), portPage), "PortField");
    PortField->hide();
    m_layout->place(PortField, QRect(112, 173, 117, 20), kNoLock);
    // The starting text went in with the constructor, before this connect, so it does not count as
    // a change. A later setText() that alters the text does run the handler.
    connect(PortField, &QLineEdit::textChanged, this, &Window1::PortField_TextChange);
    ControlEvents::onLostFocus(PortField, [this] { PortField_LostFocus(); });

    // ---- Firmware page: folder ----
    StaticText1 = header(firmwarePage, "StaticText1", QStringLiteral("Folder Location"));
    m_layout->place(StaticText1, QRect(37, 39, 149, 20), kNoLock);

    GroupBox2 = groupBox(firmwarePage, "GroupBox2");
    m_layout->place(GroupBox2, QRect(27, 55, 546, 78), kLeftRight);

    // A child of the box, yet placed in content coordinates like the rest: (35, 95) lies 8 to the
    // right of and 40 below the box's corner at (27, 55).
    FolderPath = named(new QLineEdit(GroupBox2), "FolderPath");
    m_layout->place(FolderPath, QRect(35, 95, 525, 22), kLeftRight);
    ControlEvents::onKeyDown(FolderPath, [this](QKeyEvent* e) {
        // The handler tells keys by character code: Enter is 3, Return 13, Tab 9.
        const int key = e->key();
        // Both Enter keys give the same text in Qt, a carriage return, so they can be told apart
        // by key code only.
        if (key == Qt::Key_Enter)
            return FolderPath_KeyDown(QString(QChar(3)));
        if (key == Qt::Key_Return)
            return FolderPath_KeyDown(QString(QChar(13)));
        // Tab and Shift+Tab both arrive as character 9, so the handler cannot tell the direction.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return FolderPath_KeyDown(QString(QChar(9)));
        // The text is empty for keys that type nothing, such as the arrows, so the handler must
        // cope with an empty string.
        return FolderPath_KeyDown(e->text());
    });

    StaticText21 = label(GroupBox2, "StaticText21", QStringLiteral("Local folder for firmware files:"));
    setTextSize(StaticText21, kLargeText);
    m_layout->place(StaticText21, QRect(37, 75, 213, 20), kNoLock);

    DefaultButton = button(GroupBox2, "DefaultButton", QStringLiteral("Default"));
    m_layout->place(DefaultButton, QRect(380, 66, 80, 20), kLeftTop);
    connect(DefaultButton, &QPushButton::clicked, this, &Window1::DefaultButton_Action);

    BrowseButton = button(GroupBox2, "BrowseButton", QStringLiteral("Browse"));
    m_layout->place(BrowseButton, QRect(482, 66, 80, 20), kLeftTop);
    connect(BrowseButton, &QPushButton::clicked, this, &Window1::BrowseButton_Action);

    // ---- Firmware page: new files ----
    StaticText22 = header(firmwarePage, "StaticText22", QStringLiteral("Check for New Files"));
    m_layout->place(StaticText22, QRect(37, 139, 149, 20), kNoLock);

    CheckNewFilesGroup = groupBox(firmwarePage, "CheckNewFilesGroup");
    m_layout->place(CheckNewFilesGroup, QRect(27, 155, 546, 51), kLeftRight);

    GetRevButton = button(CheckNewFilesGroup, "GetRevButton", QStringLiteral("Check Versions Now"));
    m_layout->place(GetRevButton, QRect(35, 171, 192, 20), kLeftTop);
    connect(GetRevButton, &QPushButton::clicked, this, &Window1::GetRevButton_Action);

    CopyNewFilesButton = button(CheckNewFilesGroup, "CopyNewFilesButton", QStringLiteral("Copy New Files from Vantrell"));
    m_layout->place(CopyNewFilesButton, QRect(352, 171, 210, 20), kLeftTop);
    connect(CopyNewFilesButton, &QPushButton::clicked, this, &Window1::CopyNewFilesButton_Action);

    // ---- Firmware page: versions ----
    SerialNumberText = header(firmwarePage, "SerialNumberText", QStringLiteral("Firmware Versions"));
    m_layout->place(SerialNumberText, QRect(37, 215, 117, 20), kNoLock);

    DownloadGroup = groupBox(firmwarePage, "DownloadGroup");
    m_layout->place(DownloadGroup, QRect(27, 231, 546, 155), kLeftRight);

    // Creates, sizes and places one table cell. DownloadGroup is read at each call, so it has to
    // exist before the first one; the lambdas below build on this one and differ in column,
    // starting text and alignment.
    const auto cell = [this](const char* name, const QString& text, int row, int left, int width,
                             Qt::Alignment alignment) {
        QLabel* label = tableLabel(DownloadGroup, name, text, alignment);
        m_layout->place(label, tableCell(row, left, width), kNoLock);
        return label;
    };
    const auto item = [&cell](const char* name, const QString& text, int row) {
        return cell(name, text, row, kItemLeft, kItemWidth, Qt::AlignLeft);
    };
    const auto installed = [&cell](const char* name, int row) {
        return cell(name, kNotInstalled, row, kInstalledLeft, kInstalledWidth, Qt::AlignHCenter);
    };
    const auto available = [&cell](const char* name, int row) {
        return cell(name, kNotAvailable, row, kAvailableLeft, kAvailableWidth, Qt::AlignHCenter);
    };
    // The Load column shows only in advanced mode; until a scan finds the
    // item's file its box cannot be ticked.
    const auto loadCheck = [this](const char* name, int row) {
        // The box has no caption of its own. It ends at x 289 and a separate label starts at 291,
        // so a click on the label does not tick the box.
        auto* box = named(new QCheckBox(DownloadGroup), name);
        setTextSize(box, kLargeText);
        box->setChecked(false);
        box->setEnabled(false);
        box->hide();
        m_layout->place(box, tableCell(row, kLoadCheckLeft, kLoadCheckWidth), kNoLock);
        return box;
    };
    const auto loadLabel = [&cell](const char* name, const QString& text, int row, int width) {
        QLabel* label = cell(name, text, row, kLoadLabelLeft, width, Qt::AlignLeft);
        label->hide();
        return label;
    };

    // The column heads are placed by hand because y 235 is 18 above row 0, not a full row pitch.
    // Their left edges and widths repeat kInstalledLeft, kAvailableLeft and the matching widths,
    // so change them together.
    StaticText5 = tableLabel(DownloadGroup, "StaticText5", QStringLiteral("Installed in Q9"), Qt::AlignHCenter);
    m_layout->place(StaticText5, QRect(81, 235, 95, 20), kNoLock);
    StaticText6 = tableLabel(DownloadGroup, "StaticText6", QStringLiteral("Available"), Qt::AlignHCenter);
    m_layout->place(StaticText6, QRect(194, 235, 70, 20), kNoLock);

    // The row number ties the name, the two versions and the Load box of one item together: MCU is
    // 0, SVGA 1, and FPGA0 to FPGA4 are 2 to 6. The sequence of these lines does not matter for
    // the position; the Load column below creates SVGA before MCU and still shows it second.
    MCUinstalledText = installed("MCUinstalledText", 0);
    MCUavailableText = available("MCUavailableText", 0);
    StaticText2 = item("StaticText2", QStringLiteral("MCU"), 0);
    SVGAavailableText = available("SVGAavailableText", 1);
    SVGAinstalledText = installed("SVGAinstalledText", 1);
    StaticText25 = item("StaticText25", QStringLiteral("SVGA"), 1);
    FPGA0availableText = available("FPGA0availableText", 2);
    FPGA0installedText = installed("FPGA0installedText", 2);
    StaticText26 = item("StaticText26", QStringLiteral("FPGA0"), 2);
    FPGA1availableText = available("FPGA1availableText", 3);
    FPGA1installedText = installed("FPGA1installedText", 3);
    StaticText27 = item("StaticText27", QStringLiteral("FPGA1"), 3);
    FPGA2availableText = available("FPGA2availableText", 4);
    FPGA2installedText = installed("FPGA2installedText", 4);
    StaticText28 = item("StaticText28", QStringLiteral("FPGA2"), 4);
    StaticText281 = item("StaticText281", QStringLiteral("FPGA3"), 5);
    FPGA3installedText = installed("FPGA3installedText", 5);
    FPGA3availableText = available("FPGA3availableText", 5);
    StaticText282 = item("StaticText282", QStringLiteral("FPGA4"), 6);
    FPGA4installedText = installed("FPGA4installedText", 6);
    FPGA4availableText = available("FPGA4availableText", 6);

    SVGAText = loadLabel("SVGAText", QStringLiteral("SVGA"), 1, kLoadLabelWidth);
    SVGAcheck = loadCheck("SVGAcheck", 1);
    MCUText = loadLabel("MCUText", QStringLiteral("MCU"), 0, kLoadLabelWidth);
    MCUcheck = loadCheck("MCUcheck", 0);
    FPGA0check = loadCheck("FPGA0check", 2);
    FPGA0Text = loadLabel("FPGA0Text", QStringLiteral("FPGA 0"), 2, kLoadLabelWidth);
    FPGA1check = loadCheck("FPGA1check", 3);
    FPGA1Text = loadLabel("FPGA1Text", QStringLiteral("FPGA 1"), 3, kLoadLabelWidth);
    FPGA2check = loadCheck("FPGA2check", 4);
    FPGA3check = loadCheck("FPGA3check", 5);
    FPGA4check = loadCheck("FPGA4check", 6);
    // The toggled signal comes with every change of state, whether by a click or by setChecked()
    // from code, and not when the state stays the same. The boxes were unticked before these
    // connects, so building them runs no handler.
    connect(SVGAcheck, &QCheckBox::toggled, this, &Window1::SVGAcheck_Action);
    connect(MCUcheck, &QCheckBox::toggled, this, &Window1::MCUcheck_Action);
    connect(FPGA0check, &QCheckBox::toggled, this, &Window1::FPGA0check_Action);
    connect(FPGA1check, &QCheckBox::toggled, this, &Window1::FPGA1check_Action);
    connect(FPGA2check, &QCheckBox::toggled, this, &Window1::FPGA2check_Action);
    connect(FPGA3check, &QCheckBox::toggled, this, &Window1::FPGA3check_Action);
    connect(FPGA4check, &QCheckBox::toggled, this, &Window1::FPGA4check_Action);

    LoadText = tableLabel(DownloadGroup, "LoadText", QStringLiteral("Load"), Qt::AlignLeft);
    LoadText->hide();
    m_layout->place(LoadText, QRect(275, 235, 70, 20), kNoLock);

    FPGA2Text = loadLabel("FPGA2Text", QStringLiteral("FPGA 2"), 4, kWideLoadLabelWidth);
    FPGA3Text = loadLabel("FPGA3Text", QStringLiteral("FPGA 3"), 5, kWideLoadLabelWidth);
    FPGA4Text = loadLabel("FPGA4Text", QStringLiteral("FPGA 4"), 6, kWideLoadLabelWidth);

    // Take care which of the two is meant: SendQ9Button is the one captioned for all firmware,
    // SendQ9AllButton the one captioned for all new firmware.
    SendQ9Button = button(DownloadGroup, "SendQ9Button", QStringLiteral("Send All Firmware to Q9"));
    m_layout->place(SendQ9Button, QRect(350, 251, 210, 20), kLeftTop);
    connect(SendQ9Button, &QPushButton::clicked, this, &Window1::SendQ9Button_Action);

    SendQ9AllButton = button(DownloadGroup, "SendQ9AllButton", QStringLiteral("Send All New Firmware to Q9"));
    m_layout->place(SendQ9AllButton, QRect(350, 287, 210, 20), kLeftTop);
    connect(SendQ9AllButton, &QPushButton::clicked, this, &Window1::SendQ9AllButton_Action);

    // ---- Firmware page: activity log ----
    StaticText23 = header(firmwarePage, "StaticText23", QStringLiteral("Activity Log"));
    m_layout->place(StaticText23, QRect(35, 391, 82, 20), kNoLock);

    GroupBox1 = groupBox(firmwarePage, "GroupBox1");
    m_layout->place(GroupBox1, QRect(27, 407, 546, 142), kAllEdges);

    StatusField = named(new QTextEdit(GroupBox1), "StatusField");
    makeReadOnlyArea(StatusField);
    setTextSize(StatusField, kLargeText);
    // Long lines scroll sideways instead of wrapping.
    StatusField->setLineWrapMode(QTextEdit::NoWrap);
    StatusField->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StatusField->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StatusField->setTabChangesFocus(false);
    // Goes in before the log's own events are bound, because Qt asks the filter installed last
    // first: that way the log's key handler sees Tab before this one swallows it. The filter
    // belongs to StatusField and is deleted with it.
    StatusField->installEventFilter(new KeepTabKey(StatusField));
    m_layout->place(StatusField, QRect(35, 417, 528, 124), kAllEdges);
    BindStatusFieldEvents();

    // ---- Command Tester page ----
    GroupBox3 = groupBox(testerPage, "GroupBox3");
    m_layout->place(GroupBox3, QRect(15, 96, 576, 105), kNoLock);

    for (int index : kMacroCreationOrder) {
        auto* macro = new QPushButton(GroupBox3);
        // All fifteen buttons share one object name, so a search by name cannot pick a certain
        // one; this property tells them apart.
        macro->setProperty("index", index);
        macro->setObjectName(QStringLiteral("CommandMacroButton"));
        macro->setText(QStringLiteral("Macro %1").arg(index + 1));
        // Index 7, for example, is row 1 and column 2, which puts it at x 252 and y 110 + 28 =
        // 138.
        const int row = index / kMacroColumns;
        const int column = index % kMacroColumns;
        const int left = row == 0 ? kMacroLeftFirstRow[column] : kMacroLeftOtherRows[column];
        m_layout->place(macro, QRect(left, kMacroTop + kMacroRowPitch * row, 100, 20), kLeftTop);
        // The lambda hands over the button itself, so one handler serves all fifteen.
        connect(macro, &QPushButton::clicked, this, [this, macro] { CommandMacroButton_Action(macro); });
        // Stored by index and not by order of creation, so that CommandMacroButton(5) is the
        // button captioned "Macro 6".
        m_CommandMacroButton[index] = macro;
    }

    StaticText19 = label(testerPage, "StaticText19", QStringLiteral("Enter Q9 command followed by RETURN:"));
    setTextSize(StaticText19, kLargeText);
    m_layout->place(StaticText19, QRect(15, 37, 447, 20), kNoLock);

    TesterTermField = named(new QTextEdit(testerPage), "TesterTermField");
    makeReadOnlyArea(TesterTermField);
    // The terminal wraps its lines: it has no horizontal scroll bar.
    TesterTermField->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TesterTermField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->place(TesterTermField, QRect(15, 211, 568, 329), kAllEdges);
    // Needs TesterTermField to exist already, just as the call for TesterField below needs its
    // field.
    BindTesterTermFieldEvents();

    TesterField = named(new QLineEdit(testerPage), "TesterField");
    m_layout->place(TesterField, QRect(15, 65, 568, 25), kLeftRight);
    BindTesterFieldEvents();

    // ---- Capture Image page ----
    StaticText24 = label(capturePage, "StaticText24", QStringLiteral("Capture Image time estimate:"));
    QFont underlined = StaticText24->font();
    underlined.setUnderline(true);
    StaticText24->setFont(underlined);
    m_layout->place(StaticText24, QRect(67, 355, 230, 20), kNoLock);

    for (int index = 0; index < kImageTimeEstimateCount; ++index) {
        auto* estimate = new QLabel(capturePage);
        estimate->setProperty("index", index);
        estimate->setObjectName(QStringLiteral("imageTimeEstimate"));
        estimate->setText(QString::fromLatin1(kEstimateTexts[index]));
        // Disabled labels are drawn greyed, so all four estimates start out dimmed.
        estimate->setEnabled(false);
        m_layout->place(estimate, QRect(67, kEstimateTop + kEstimatePitch * index, 188, 20), kNoLock);
        m_imageTimeEstimate[index] = estimate;
    }

    bytesReadLabel = label(capturePage, "bytesReadLabel", QStringLiteral("Bytes read:"));
    bytesReadLabel->hide();
    m_layout->place(bytesReadLabel, QRect(353, 377, 194, 20), kNoLock);

    // The count sits on the page inside the label's rectangle, so that it can
    // be hidden while the label stays.
    bytesReadText = label(capturePage, "bytesReadText", QStringLiteral("0"));
    bytesReadText->hide();
    // The count covers x 429 to 529 of the label's 353 to 547. It is created after the label and
    // so lies on top of it.
    m_layout->place(bytesReadText, QRect(429, 377, 100, 20), kNoLock);

    imageBytesReadProgress = named(new QProgressBar(capturePage), "imageBytesReadProgress");
    // The range comes before the value, because Qt ignores a setValue() outside the range. That
    // holds later on too: a figure above kProgressMaximum would leave the bar where it was.
    imageBytesReadProgress->setRange(0, kProgressMaximum);
    imageBytesReadProgress->setValue(0);
    imageBytesReadProgress->setTextVisible(false);
    imageBytesReadProgress->hide();
    m_layout->place(imageBytesReadProgress, QRect(353, 409, 194, 15), kNoLock);

    GroupBox4 = groupBox(capturePage, "GroupBox4");
    m_layout->place(GroupBox4, QRect(62, 60, 490, 284), kNoLock);

    pictureBox = new PictureBox(GroupBox4);
    pictureBox->setBackdrop(Pictures::sample());
    pictureBox->setObjectName(QStringLiteral("pictureBox"));
    m_layout->place(pictureBox, QRect(67, 65, 480, 272), kNoLock);

    // ---- Port page buttons ----
    RefreshPortButton = button(portPage, "RefreshPortButton", QStringLiteral("Refresh Port List"));
    RefreshPortButton->setToolTip(QStringLiteral("Refresh available port list after plugging in a USB to Serial Adapter"));
    m_layout->place(RefreshPortButton, QRect(296, 125, 160, 20), kLeftTop);
    connect(RefreshPortButton, &QPushButton::clicked, this, &Window1::RefreshPortButton_Action);

    TestCommunicationsButton = button(portPage, "TestCommunicationsButton", QStringLiteral("Test Communications"));
    m_layout->place(TestCommunicationsButton, QRect(296, 173, 160, 20), kLeftTop);
    connect(TestCommunicationsButton, &QPushButton::clicked, this, &Window1::TestCommunicationsButton_Action);

    // ---- Command Tester and Capture Image buttons ----
    EditMacrosButton = button(testerPage, "EditMacrosButton", QStringLiteral("Edit Macros"));
    m_layout->place(EditMacrosButton, QRect(391, 38, 90, 20), kLeftTop);
    connect(EditMacrosButton, &QPushButton::clicked, this, &Window1::EditMacrosButton_Action);

    ClearButton = button(testerPage, "ClearButton", QStringLiteral("Clear"));
    m_layout->place(ClearButton, QRect(493, 38, 90, 20), kLeftTop);
    connect(ClearButton, &QPushButton::clicked, this, &Window1::ClearButton_Action);

    CaptureImageButton = button(capturePage, "CaptureImageButton", QStringLiteral("Capture Image"));
    m_layout->place(CaptureImageButton, QRect(429, 436, 118, 20), kLeftTop);
    connect(CaptureImageButton, &QPushButton::clicked, this, &Window1::CaptureImageButton_Action);

    // ---- Configuration page: usable only once a device check has found a Q9 that can do it ----
    SaveConfigButton = button(configurationPage, "SaveConfigButton", QStringLiteral("Save Q9 Configuration..."));
    SaveConfigButton->setEnabled(false);
    m_layout->place(SaveConfigButton, QRect(104, 109, 230, 20), kLeftTop);
    connect(SaveConfigButton, &QPushButton::clicked, this, &Window1::SaveConfigButton_Action);

    RestoreConfigButton = button(configurationPage, "RestoreConfigButton", QStringLiteral("Restore Q9 Configuration..."));
    RestoreConfigButton->setEnabled(false);
    m_layout->place(RestoreConfigButton, QRect(104, 159, 230, 20), kLeftTop);
    connect(RestoreConfigButton, &QPushButton::clicked, this, &Window1::RestoreConfigButton_Action);

    // ---- non-visual members ----
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(kTimer1Period);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &Window1::Timer1_Action);

    killTimer = named(new QTimer(this), "killTimer");
    killTimer->setInterval(kKillTimerPeriod);
    killTimer->setSingleShot(false);
    connect(killTimer, &QTimer::timeout, this, &Window1::killTimer_Action);

    MyShell = named(new ProgramRunner(this), "MyShell");
    MyShell->setMode(ProgramRunner::Mode::Synchronous);
    MyShell->setTimeout(0);
    connect(MyShell, &ProgramRunner::DataAvailable, this, &Window1::MyShell_DataAvailable);

    Serial1 = named(new SerialPort(this), "Serial1");
    connect(Serial1, &SerialPort::DataAvailable, this, &Window1::Serial1_DataAvailable);

    // Keyboard focus order: the tabs first, then each page's controls. Only
    // the shown page's controls take part.
    QList<QWidget*> focusOrder = {
        TabPanel1->tabBar(),
        SerialPortMenu, RefreshPortButton, PortCheck, PortField, TestCommunicationsButton,
        DefaultButton, BrowseButton, FolderPath, GetRevButton, CopyNewFilesButton,
        SendQ9Button, SendQ9AllButton,
        MCUcheck, SVGAcheck, FPGA0check, FPGA1check, FPGA2check, FPGA3check, FPGA4check,
        StatusField,
        SaveConfigButton, RestoreConfigButton,
        EditMacrosButton, ClearButton, TesterField};
    // The array is in index order, so Tab goes from Macro 1 to Macro 15 whatever the order of
    // creation was.
    for (QPushButton* macro : m_CommandMacroButton)
        focusOrder.push_back(macro);
    focusOrder << TesterTermField << CaptureImageButton;
    // Has to stay behind the last control, since the list copies the member pointers as they are
    // at that moment. Hidden and disabled controls may be listed: Qt passes over them until they
    // can take the focus. A new control that takes the focus belongs in the list as well.
    chainFocus(focusOrder);
}

// ---- Open nudges of the tester and capture pages ----

void Window1::StaticText19_Open()
{
    // Moves the caption from y 37 to 42. The shift starts from the layout's present rectangle, so
    // a second call would add another 5; this holds for all four Open methods, which
    // OpenControls() calls once each per run.
    m_layout->setWindowRect(StaticText19, m_layout->windowRect(StaticText19).translated(0, 5));
}

// Moves the field from y 65 to 70. With its height of 25 it then ends at 95, just above the macro
// box at 96.
void Window1::TesterField_Open()
{
    m_layout->setWindowRect(TesterField, m_layout->windowRect(TesterField).translated(0, 5));
}

void Window1::GroupBox4_Open()
{
    // Up by 5 and taller by 5: the lower edge stays where it was.
    QRect rect = m_layout->windowRect(GroupBox4);
    // setTop() moves the upper edge alone, so the height grows with it: from y 60 and height 284
    // to y 55 and height 289, with the lower edge still at 344. A translated() as in the other
    // methods would move the lower edge too.
    rect.setTop(rect.top() - 5);
    m_layout->setWindowRect(GroupBox4, rect);
}

// Moves the picture from y 65 to 72 at its full height of 272, so at the design size it ends at
// 344, level with the lower edge of GroupBox4. The picture has its own rectangle in the layout, so
// it gets its own shift, independent of the box's.
void Window1::pictureBox_Open()
{
    m_layout->setWindowRect(pictureBox, m_layout->windowRect(pictureBox).translated(0, 7));
}
