/*
 * Opens the program's windows one after another and measures whether the text of each visible
 * label and button fits the room it is drawn in. A row names a window and may name a control and a
 * text to put into it first. openWindow() brings the window up in the wanted state,
 * textsThatDoNotFit() collects the misfits through labelProblem() and buttonProblem(), and the
 * test fails with all of them listed. The main window is shared by the rows, so cleanup() undoes
 * the modes a row switched on. The measuring has to follow the way each kind of control draws its
 * text, or it would report the wrong size.
 */
#include "ScreenPlace.h"
#include "TestStartup.h"

#include "app/App.h"
#include "app/Globals.h"
#include "config/ProgressWin.h"
#include "loaders/LoadWindow.h"
#include "platform/Clock.h"
#include "platform/HelpViewer.h"
#include "platform/TabPanel.h"
#include "platform/WrapAnywhereLabel.h"
#include "tester/CommandMacroWin.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/main/Window1.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Pixels, far more than a text here needs, so that a rectangle of this size puts no limit on it.
constexpr int kUnbounded = 100000;

QString describe(const QWidget* control, const QString& text, const QSize& needed, const QRect& room)
{
    // Falls back to the class name for a control without an object name, and writes line breaks as
    // \n so that each problem stays on one line of the failure message.
    return QStringLiteral("%1 \"%2\" needs %3 x %4 in %5 x %6")
        .arg(control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                              : control->objectName(),
             QString(text).replace(u'\n', QStringLiteral("\\n")))
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The size text takes in lines of width that break between words or, for a
// word too long for a line, inside it; empty when some of it found no line.
QSize sizeWrappedAnywhere(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word only if the word alone is too long for the line, which suits paths
    // without blanks.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    int laidOut = 0;
    // createLine() returns an invalid line once the text is used up, which ends the loop. The
    // width must be set before the height and text length of the line are read, because setting it
    // is what lays the line out.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
        laidOut += line.textLength();
    }
    layout.endLayout();
    // An empty result is an invalid QSize, which labelProblem() reports as a misfit instead of
    // taking it for a text that needs no room.
    if (laidOut != text.size())
        return {};
    // Rounded up, so that a text 99.2 pixels wide counts as needing 100 and not 99.
    return {int(std::ceil(widest)), int(std::ceil(height))};
}

// The room a label's text is drawn in, and the size its text takes there.
QString labelProblem(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return {};
    const int margin = label->margin();
    // The margin is taken off on all four sides: with a margin of 2, a contents rectangle of 100 x
    // 20 leaves 96 x 16 for the text.
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    QSize needed;
    // With AutoText the label itself decides by the same Qt test whether to read the text as HTML.
    // Measuring HTML as plain text would count its tags as visible characters.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A QTextDocument has a margin of its own by default, which would be added to the needed
        // size.
        document.setDocumentMargin(0);
        document.setHtml(text);
        // Without a text width the document does not wrap, so idealWidth() is then that of its
        // longest line.
        if (label->wordWrap())
            document.setTextWidth(room.width());
        needed = QSize(int(document.idealWidth()), int(document.size().height()));
    } else if (qobject_cast<const WrapAnywhereLabel*>(label)) {
        needed = sizeWrappedAnywhere(text, label->font(), room.width());
    } else {
        // The width is the real one, so the text wraps as in the label, while the height is left
        // open. Too many lines therefore show up as too much height, and a single word wider than
        // the room as too much width.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), kUnbounded), flags, text).size();
    }
    // An invalid size has a width and height of -1 and would pass both comparisons, so validity is
    // tested first.
    if (needed.isValid() && needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return describe(label, text, needed, room);
}

// Push buttons, check boxes and radio buttons draw their caption in the
// style's contents rectangle; other buttons at least get their size hint.
QString buttonProblem(const QAbstractButton* button)
{
    const QString text = button->text();
    if (text.isEmpty())
        return {};
    // The style works out the contents rectangle from this option, so it needs the button's state,
    // caption and full rectangle before subElementRect() is called.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.rect = button->rect();
    QStyle::SubElement contents;
    if (qobject_cast<const QPushButton*>(button))
        contents = QStyle::SE_PushButtonContents;
    else if (qobject_cast<const QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else {
        const QSize hint = button->sizeHint();
        if (hint.width() <= button->width() && hint.height() <= button->height())
            return {};
        return describe(button, text, hint, button->rect());
    }
    const QRect room = button->style()->subElementRect(contents, &option, button);
    // With the mnemonic flag an ampersand that marks a shortcut is not counted as a character:
    // "&Load" is measured as "Load". Both dimensions are open, since a caption is not wrapped but
    // does break at its own line ends.
    const QSize needed =
        button->fontMetrics().boundingRect(QRect(0, 0, kUnbounded, kUnbounded), Qt::TextShowMnemonic, text).size();
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return describe(button, text, needed, room);
}

// Every shown label's and button's text that does not fit its control.
QStringList textsThatDoNotFit(const QWidget* window)
{
    QStringList problems;
    // The search goes through all levels of children. isVisible() is false for a control whose
    // parent is hidden, so the controls on the tab pages not in front are left out and each page
    // needs a row of its own.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible())
            if (const QString problem = labelProblem(label); !problem.isEmpty())
                problems << problem;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible())
            if (const QString problem = buttonProblem(button); !problem.isEmpty())
                problems << problem;
    return problems;
}

// Looks the window up without making one, so the result is null if start-up did not create it.
Window1* mainWindow() { return Window1::existing(); }

}

// Each window's texts at the program's font, as designed and as the
// program changes them while it runs: nothing cut off, nothing wrapped out
// of sight.
class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void everyTextFitsItsControl_data();
    void everyTextFitsItsControl();

private:
    QWidget* openWindow(const QString& window);
};

void TestTextFit::initTestCase()
{
    Clock::setSpeedupForTests(8);
    QVERIFY(TestStartup::prepare());
    // Opens the main window; mainWindow() would have nothing to find before it.
    App::instance()->Event_Open();
    QVERIFY(mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
}

// Runs after each row, also a failed one. Advanced mode or the capture labels left on would be
// measured again in later rows that use the main window.
void TestTextFit::cleanup()
{
    QVERIFY(ScreenPlace::closeOtherWindows());
    if (Window1* w = mainWindow()) {
        w->SetAdvancedControls(false);
        w->bytesReadLabel->hide();
        w->bytesReadText->hide();
    }
}

// Returns the window to measure, or null for an unknown name. A page name may end in a mode:
// "Firmware page, advanced mode" is cut to "Firmware page", found at index 1 and opened as tab 1.
QWidget* TestTextFit::openWindow(const QString& window)
{
    // The order is that of the tabs, because the index in this list is used as the tab number.
    static const QStringList pages = {"Port page", "Firmware page", "Configuration page", "Command Tester page",
                                      "Capture Image page"};
    const QString page = QString(window).remove(QStringLiteral(", advanced mode")).remove(QStringLiteral(", capturing"));
    if (pages.contains(page)) {
        Window1* w = mainWindow();
        // Also switches advanced mode off for rows that do not ask for it.
        w->SetAdvancedControls(window.endsWith(QStringLiteral("advanced mode")));
        w->TabPanel1->setValue(int(pages.indexOf(page)));
        if (window.endsWith(QStringLiteral(", capturing"))) {
            // The count and its caption as a capture's start shows them.
            w->bytesReadLabel->show();
            // Bold digits are wider than regular ones, so measuring with the plain font could miss
            // a count that is cut off.
            QFont bold = w->bytesReadText->font();
            bold.setBold(true);
            w->bytesReadText->setFont(bold);
            w->bytesReadText->show();
        }
        w->raise();
        return w;
    }
    if (window == "load window") {
        LoadWindow* load = LoadWindow::instance();
        // Only its look is wanted here: no load starts.
        load->Timer1->stop();
        load->show();
        return load;
    }
    if (window == "progress window") {
        ProgressWin* progress = ProgressWin::instance();
        progress->show();
        return progress;
    }
    if (window == "macro editor") {
        CommandMacroWin* editor = CommandMacroWin::instance();
        editor->show();
        return editor;
    }
    if (window == "yes/cancel window") {
        MyYesWindow* question = MyYesWindow::instance();
        question->show();
        return question;
    }
    if (window == "message window") {
        // MyMsgBox() brings up the window with its text, and existing() then picks up that same
        // window instead of asking for a new one.
        mainWindow()->MyMsgBox(QStringLiteral("Q9 is not responding."));
        return MyMsgBoxWin::existing();
    }
    if (window == "about")
        return AboutWindow::instance();
    if (window == "agreement")
        return LicenseAgreement::instance();
    if (window == "licence viewer") {
        // The name is handed over through a global, so it is set before the viewer is asked for.
        Globals::fileToDisplay = QStringLiteral("License.rtf");
        return LicenseView::instance();
    }
    if (window == "help viewer") {
        // Run() comes before viewer(), which hands over the window to be measured.
        App::instance()->helpEngine()->Run(QString());
        return App::instance()->helpEngine()->viewer();
    }
    // The test's first check fails on null, so a misspelt window name in a row does not pass
    // unnoticed.
    return nullptr;
}

void TestTextFit::everyTextFitsItsControl_data()
{
    QTest::addColumn<QString>("window");
    // A control whose text the program changes while it runs, and that text.
    QTest::addColumn<QString>("control");
    // Rows with an empty control and text measure the window as openWindow() leaves it; the others
    // change that one text first.
    QTest::addColumn<QString>("text");

    for (const char* window :
         {"Port page", "Firmware page", "Firmware page, advanced mode", "Configuration page", "Command Tester page",
          "Capture Image page", "load window", "progress window", "macro editor", "yes/cancel window",
          "message window", "about", "agreement", "licence viewer", "help viewer"})
        QTest::newRow(window) << QString(window) << QString() << QString();

    const QString folderQuestion =
        QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?");
    QTest::newRow("folder question") << "yes/cancel window"
                                     << "LabelText" << folderQuestion;
    // The blank in the last folder name gives word wrapping a place to break, which the next row
    // takes away.
    QTest::newRow("folder to create") << "yes/cancel window"
                                      << "LabelText2" << ":home:owner:Vantrell:Q9_Firmware:2027 releases:";
    // No blank to break at: the whole path still has to be read.
    QTest::newRow("long folder to create")
        << "yes/cancel window"
        << "LabelText2" << ":home:workshop_owner:Vantrell:Q9_Firmware:releases_for_the_bench_units_2027:second_batch:";

    // The two revision messages differ in the length of the port name, and the longer one makes
    // the wider second line.
    const char* const messages[] = {
        "Q9 is not responding.",
        "Cannot create folder!\nInvalid Path!",
        "Q9 boot loader is ready for firmware load. RS232 38400 bps.",
        "Q9 MCU Revision 01.36. \n/dev/ttyUSB0 RS232 speed 38400 bit/s.",
        "Q9 MCU Revision 01.36. \n/dev/ttyUSB10 RS232 speed 19200 bit/s.",
    };
    // The message doubles as the row's name, with " / " for a line break so that the name stays on
    // one line.
    for (const char* message : messages)
        QTest::newRow(qPrintable(QString::fromLatin1(message).replace(u'\n', QStringLiteral(" / "))))
            << "message window"
                               << "MyMsgBoxText" << QString(message);

    // A row has to name a window state in which its control is visible, or the visibility check
    // fails it. The advanced page is opened here for that reason.
    QTest::newRow("Send Checked Items To Q9") << "Firmware page, advanced mode"
                                              << "SendQ9Button"
                                              << "Send Checked Items To Q9";
    QTest::newRow("MCU installed: Loading") << "Firmware page"
                                            << "MCUinstalledText"
                                            << "Loading";
    QTest::newRow("FPGA 4 installed: Loading") << "Firmware page"
                                               << "FPGA4installedText"
                                               << "Loading";
    QTest::newRow("Bitmap copied to clipboard") << "Capture Image page, capturing"
                                                << "bytesReadLabel"
                                                << "Bitmap copied to clipboard";
    QTest::newRow("Bitmap error") << "Capture Image page, capturing"
                                  << "bytesReadLabel"
                                  << "Bitmap error";
    // Six digits, measured in the bold font that the capturing branch of openWindow() sets.
    QTest::newRow("131638 bytes read") << "Capture Image page, capturing"
                                       << "bytesReadText"
                                       << "131638";
    QTest::newRow("load window: Cancel") << "load window"
                                         << "CloseIt"
                                         << "Cancel";
}

// Waits for exposure before measuring, so that the controls have been laid out, then looks at the
// whole window and not just at the control whose text was changed.
void TestTextFit::everyTextFitsItsControl()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QWidget* shown = openWindow(window);
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    if (!control.isEmpty()) {
        // Found by object name, so the control column must match the name set on the widget and
        // not a caption.
        QWidget* target = shown->findChild<QWidget*>(control);
        QVERIFY2(target, qPrintable(control));
        // A hidden control is not measured: the row would check nothing.
        QVERIFY2(target->isVisible(), qPrintable(control));
        // setText() belongs to QLabel and QAbstractButton separately, so the kind must be found
        // out first. Any other widget fails the row, as its text would not be measured.
        if (auto* label = qobject_cast<QLabel*>(target))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->setText(text);
        else
            QFAIL("neither a label nor a button");
    }
    const QStringList problems = textsThatDoNotFit(shown);
    // Lists all misfits of the window in one failure, separated by semicolons.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

int main(int argc, char** argv)
{
    // A main of its own, because the tests use App::instance() and App therefore has to be the
    // application object. It must exist before the test touches a widget.
    App app(argc, argv);
    // Windows are closed between rows, and closing the last visible one would otherwise ask the
    // application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    TestTextFit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_textfit.moc"
