/*
 * Drives the agreement, viewer and About windows through real clicks and key presses, and checks
 * texts, geometry, focus, files read and answers given. The windows are reached through instance()
 * and existing(), so the tests share them, along with Window1's m_Agree, Globals::appHelpFolder
 * and Globals::fileToDisplay. A typical test makes a HelpFolder, writes or spoils License.rtf in
 * it, and only then opens the window, because the document is loaded during instance(). Quits are
 * caught by a hook and recorded in m_quits instead of ending the test run. After each test
 * cleanup() closes what is left and resets the shared state, so the next test starts with no such
 * window open.
 */
#include "TestStartup.h"
#include "app/App.h"
#include "app/Globals.h"
#include "platform/PictureBox.h"
#include "platform/ProgressWheel.h"
#include "platform/Quit.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/main/Window1.h"

#include "ModalDriver.h"
#include "PendingEvents.h"
#include "WindowFrame.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// The \b and \b0 pair makes one sentence bold and leaves its neighbours plain, so a test can tell
// formatted text from text that was merely stripped of its markup. Tests search for these phrases
// literally, so a change of wording here must be carried over to them.
const QByteArray kAgreementRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0 "
                                 "Terms of use. \\b Read these terms.\\b0  Plain words.\\par Second paragraph.}";
// Shares no phrase with kAgreementRtf that the tests look for, so the text on display tells
// whether the file was read before or after it was rewritten.
const QByteArray kRevisedRtf = "{\\rtf1\\ansi\\deff0 Revised terms.\\par}";

// Compared whole, line breaks included. The viewer's message for the same failure is only the
// first of these lines.
const QString kAgreementMissing = QStringLiteral("ERROR: File not found! (License.rtf)\n"
                                                 "The HELP folder must be in the same\n"
                                                 "location as the Q9 Utility app.");

// A help folder of the test's own, made the program's help folder.
class HelpFolder {
public:
    // The folder starts out empty, so a test that writes nothing gets the missing-file case. The
    // global is not put back when the folder is deleted with this object. A test that loads a
    // document therefore sets the global itself, and keeps the HelpFolder alive while windows may
    // still read from it.
    HelpFolder() { Globals::appHelpFolder = m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Truncate lets a second call replace the document completely, which the reload tests rely on.
    // The file is closed when f goes out of scope, so the bytes are on disk by the time the caller
    // opens a window.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Gives an empty array when the file cannot be opened, so a comparison with the expected bytes
    // fails rather than passing by accident.
    QByteArray read(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

// The ways "License.rtf" cannot be read.
enum class Unreadable { FileMissing, FolderMissing, NoStream, Pipe };

// Call it before the window opens and without writing License.rtf first: mkdir and mkfifo both
// fail if the name is already taken. FileMissing needs no work because a new HelpFolder is empty.
void makeUnreadable(const HelpFolder& help, Unreadable how)
{
    switch (how) {
    case Unreadable::FileMissing:
        break;
    case Unreadable::FolderMissing:
        // Names a subfolder that is never created, so the path is sure to be absent yet still lies
        // inside the test's own folder.
        Globals::appHelpFolder = help.path(QStringLiteral("no-such-folder"));
        break;
    case Unreadable::NoStream:
        // It exists, but opening it for reading yields no stream, even as root.
        QVERIFY(QDir(help.path(QString())).mkdir(QStringLiteral("License.rtf")));
        break;
    case Unreadable::Pipe:
        // Opening a pipe with no writer would block the program for good.
        QCOMPARE(::mkfifo(QFile::encodeName(help.path(QStringLiteral("License.rtf"))).constData(), 0600), 0);
        break;
    }
}

// Has the shape of a MessageBoxDriver callback, so it can be passed directly as one. The box must
// have an Ok button, since button() returns null otherwise.
void pressOk(QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); }

// Looks only at the first character of the words. Words that are not found count as not bold.
bool isBold(const QTextEdit* area, const QString& words)
{
    const int at = area->toPlainText().indexOf(words);
    if (at < 0)
        return false;
    QTextCursor cursor(area->document());
    // charFormat() describes the character before the cursor, hence the + 1. If the words begin at
    // index 14, the cursor goes to 15 and reports the format of character 14; at 14 it would
    // report the plain space in front of them.
    cursor.setPosition(at + 1);
    return cursor.charFormat().fontWeight() >= QFont::Bold;
}

// Maps the control's top left corner through all its parents, so a control nested in a group box
// or text area is measured in the same coordinates as a direct child of the window.
QPoint inWindow(const QWidget* control) { return control->mapTo(control->window(), QPoint(0, 0)); }

QRect windowRectOf(const QWidget* control) { return QRect(inWindow(control), control->size()); }

// The window manager's frame is known only once a window shows, so a window
// centred before it showed may be off by the frame's width.
bool centredOver(const QRect& window, const QRect& area)
{
    // Compares centres, so the two rectangles may differ in size. Each axis has its own limit: an
    // offset of (3, -3) passes, while (4, 0) fails.
    const QPoint off = window.center() - area.center();
    return qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3;
}

// The control that has the keyboard focus, by its name.
QString focusName(const QWidget* window)
{
    // Falls back to a word rather than an empty name, so a failed comparison says plainly that no
    // control had the focus.
    return window->focusWidget() ? window->focusWidget()->objectName() : QStringLiteral("nothing");
}

int visibleViewers()
{
    int shown = 0;
    // Adds 1 for each top-level widget that is both a LicenseView and visible. A viewer that has
    // closed but is not yet deleted may still be in the list, which is why visibility counts and
    // not mere existence.
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<LicenseView*>(w) && w->isVisible();
    return shown;
}

}

// Lets the enum be used as a test data column and be fetched with QFETCH. The macro has to stand
// at global scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Unreadable)

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests, in the order declared. This one runs once before
    // them, cleanup() runs after each test and each data row, and a slot ending in _data supplies
    // the rows for the test of the same name.
    void initTestCase();
    void cleanup();

    // User agreement
    void agreementOpensWithItsTextsCentredOnTheScreen();
    void agreementAnswers_data();
    void agreementAnswers();
    void agreementReturnAndEscapeAnswerNothing();
    void agreementShowsTheHelpFolderDocument();
    void agreementShipsWithTheProgram();
    void unreadableAgreementEndsTheProgram_data();
    void unreadableAgreementEndsTheProgram();
    void agreementFollowsTheWindowSize();

    // Document viewer
    void viewerShowsTheDocumentReadOnly();
    void viewerOpenedTwiceKeepsItsDocument();
    void viewerReportsAMissingDocument_data();
    void viewerReportsAMissingDocument();
    void viewerFollowsTheWindowSize();

    // About window
    void aboutNamesTheProgramAndVersion();
    void aboutCloses_data();
    void aboutCloses();
    void aboutOpensTheAgreementInOneViewer();
    void aboutWithTheAgreementMissing();
    void aboutAndViewerOpenOverTheWindowInFront();

private:
    // Exit codes passed to the quit hook since the last cleanup(), in order. Empty means that
    // nothing asked to quit.
    QList<int> m_quits;
};

// Installs the quit hook for the whole run. Without the close() in it, a quit asked for inside the
// agreement's exec() would be recorded but the modal loop would go on, and the test would not
// return.
void TestDialogs::initTestCase()
{
    Quit::setHookForTests([this](int code) {
        m_quits << code;
        // A real quit would end the agreement's modal loop with all others.
        if (LicenseAgreement* agreement = LicenseAgreement::existing())
            agreement->close();
    });
    QVERIFY(TestStartup::prepare());
    Window1::instance();
}

// Closes whatever a test left open, including after a failure halfway through, then resets the
// shared state.
void TestDialogs::cleanup()
{
    for (QWidget* w : {static_cast<QWidget*>(LicenseAgreement::existing()), static_cast<QWidget*>(LicenseView::existing()),
                       static_cast<QWidget*>(AboutWindow::existing())})
        if (w)
            w->close();
    // The windows go away some time after close(), so this waits with events running. Without the
    // wait the next test's instance() could hand back the old window with its old document.
    QTRY_VERIFY(!LicenseAgreement::existing() && !LicenseView::existing() && !AboutWindow::existing());
    m_quits.clear();
    Window1::instance()->m_Agree = false;
    Globals::fileToDisplay.clear();
}

// ---------------------------------------------------------------- agreement

void TestDialogs::agreementOpensWithItsTextsCentredOnTheScreen()
{
    // The document has to be in place before instance(), which loads it and sets kill.
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    LicenseAgreement* w = LicenseAgreement::instance();

    QVERIFY(w->isVisible());
    QVERIFY(w->isModal());
    QCOMPARE(w->windowTitle(), QString("Software License Agreement"));
    QCOMPARE(w->StaticText1->text(),
             QString("Please read the following License Agreement.  Scroll down to see the rest of the agreement."));
    QCOMPARE(w->StaticText2->text(),
             QString("Do you accept all the terms of the preceding License Agreement?  If you choose No, the program "
                     "will close.  To use this software, you must accept this agreement."));
    QCOMPARE(w->BevelButton1->text(), QString("Yes"));
    QCOMPARE(w->BevelButton2->text(), QString("No"));
    QCOMPARE(w->size(), QSize(680, 503));
    // Made 25 high by the opening; the tops stay.
    QCOMPARE(windowRectOf(w->BevelButton1), QRect(489, 466, 80, 25));
    QCOMPARE(windowRectOf(w->BevelButton2), QRect(581, 466, 80, 25));
    QVERIFY(!w->TextArea1->isReadOnly());
    QVERIFY(!w->kill);
    QVERIFY(!w->Timer1->isActive());

    // The available geometry leaves out panels and docks. The window is measured with its frame,
    // since that is what the user sees centred.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(centredOver(WindowFrame::onScreen(w), screen));
}

// Each row starts from the value that makes the result telling. "No" starts from true, so ending
// at false proves that the button writes the flag. The close box is tried from both values, which
// shows that it leaves the flag as it was.
void TestDialogs::agreementAnswers_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("after");

    QTest::newRow("Yes accepts") << false << "Yes" << true;
    QTest::newRow("No declines after an earlier Yes") << true << "No" << false;
    QTest::newRow("close box leaves false") << false << "close box" << false;
    QTest::newRow("close box leaves true") << true << "close box" << true;
}

void TestDialogs::agreementAnswers()
{
    QFETCH(bool, before);
    QFETCH(QString, press);
    QFETCH(bool, after);

    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Window1::instance()->m_Agree = before;

    LicenseAgreement* w = LicenseAgreement::instance();
    // The driver must exist before exec(), which blocks until the window closes. The lambda runs
    // from inside that modal loop and is what ends it.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* modal) {
        QCOMPARE(modal, w);
        if (press == "Yes")
            QTest::mouseClick(w->BevelButton1, Qt::LeftButton);
        else if (press == "No")
            QTest::mouseClick(w->BevelButton2, Qt::LeftButton);
        else
            w->close();
    });
    w->exec();

    // The answer is there as soon as the modal show returns.
    QVERIFY(driver.acted());
    QCOMPARE(Window1::instance()->m_Agree, after);
    QVERIFY(!LicenseAgreement::existing());
    // Declining only records the answer; the dialog itself asks for no quit, not even on "No".
    QVERIFY(m_quits.isEmpty());
}

// Sends the keys from within exec(), records what happened in local variables, and checks them
// after the loop has ended.
void TestDialogs::agreementReturnAndEscapeAnswerNothing()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Window1::instance()->m_Agree = true;

    // The window deletes itself when it closes inside exec().
    QPointer<LicenseAgreement> w = LicenseAgreement::instance();
    bool stillOpen = false;
    QString afterYes;
    QString afterNo;
    ModalDriver driver(ModalDriver::Modal, [&](QWidget*) {
        w->activateWindow();
        w->BevelButton1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->BevelButton1, Qt::Key_Return);
        QTest::keyClick(w->BevelButton1, Qt::Key_Enter);
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w->TextArea1, Qt::Key_Escape);
        // The null test comes first because w is a guarded pointer that clears itself once the
        // window is deleted. If a key did close the window, the lambda leaves at once instead of
        // using it for the Tab checks.
        stillOpen = w && w->isVisible() && LicenseAgreement::existing() == w;
        if (!stillOpen)
            return;

        // Walks the tab order from Yes to No and on to the text area.
        QTest::keyClick(w->BevelButton1, Qt::Key_Tab);
        afterYes = focusName(w);
        QTest::keyClick(w->BevelButton2, Qt::Key_Tab);
        afterNo = focusName(w);
        w->close();
    });
    w->exec();

    QVERIFY(driver.acted());
    QVERIFY(stillOpen);
    QVERIFY(w.isNull());
    QCOMPARE(Window1::instance()->m_Agree, true);
    QCOMPARE(afterYes, QString("BevelButton2"));
    QCOMPARE(afterNo, QString("TextArea1"));
}

void TestDialogs::agreementShowsTheHelpFolderDocument()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    LicenseAgreement* w = LicenseAgreement::instance();

    const QString text = w->TextArea1->toPlainText();
    QVERIFY2(text.contains("Terms of use.") && text.contains("Second paragraph."), qPrintable(text));
    QVERIFY(!text.contains("rtf1"));
    QVERIFY(isBold(w->TextArea1, "Read these terms."));
    QVERIFY(!isBold(w->TextArea1, "Plain words."));
    QVERIFY(w->ProgressWheel1->isHidden());

    // The user may type into the agreement; the file is never written.
    w->TextArea1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->TextArea1, " typed by the user");
    QVERIFY(w->TextArea1->toPlainText().endsWith(" typed by the user"));
    QTest::mouseClick(w->BevelButton1, Qt::LeftButton);
    QCOMPARE(help.read("License.rtf"), kAgreementRtf);
}

void TestDialogs::agreementShipsWithTheProgram()
{
    // Uses no HelpFolder, because that would point the program at an empty temporary folder.
    // Q9_HELP_FOLDER must be defined by the build.
    Globals::appHelpFolder = QStringLiteral(Q9_HELP_FOLDER);
    LicenseAgreement* w = LicenseAgreement::instance();
    QVERIFY(!w->kill);
    QVERIFY(isBold(w->TextArea1, "Q9 Utility for Linux: User Agreement"));

    // Q9_SCREENSHOT=path saves a picture of the window, for the documentation.
    const QString shot = qEnvironmentVariable("Q9_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(w->grab().save(shot));
}

void TestDialogs::unreadableAgreementEndsTheProgram_data()
{
    QTest::addColumn<Unreadable>("how");
    QTest::newRow("License.rtf missing") << Unreadable::FileMissing;
    QTest::newRow("help folder missing") << Unreadable::FolderMissing;
    QTest::newRow("License.rtf yields no stream") << Unreadable::NoStream;
    QTest::newRow("License.rtf is a pipe") << Unreadable::Pipe;
}

// The failure is noticed in instance(), which sets kill, but the message only appears during
// exec(). That is why the driver can be made after the window. Dismissing the box leads to the
// quit, and the hook then closes the window so that exec() returns.
void TestDialogs::unreadableAgreementEndsTheProgram()
{
    QFETCH(Unreadable, how);
    HelpFolder help;
    makeUnreadable(help, how);
    // Not touched on this path, so a stale true stays.
    Window1::instance()->m_Agree = true;

    // Started before the window opens, so the 200 ms checked below count from the request and not
    // from exec().
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    LicenseAgreement* w = LicenseAgreement::instance();
    QVERIFY(w->kill);
    QVERIFY(w->ProgressWheel1->isHidden());

    qint64 messageAfterMs = -1;
    bool windowUpWithEmptyText = false;
    bool buttonsActive = false;
    QList<int> quitsBeforeDismissal;
    MessageBoxDriver driver([&](QMessageBox* box) {
        messageAfterMs = sinceOpen.elapsed();
        windowUpWithEmptyText = w->isVisible() && w->TextArea1->toPlainText().isEmpty();
        buttonsActive = w->BevelButton1->isEnabled() && w->BevelButton2->isEnabled();
        // Copies the list while the box is still up, so the test can tell a quit that came before
        // the dismissal from one that came after.
        quitsBeforeDismissal = m_quits;
        pressOk(box);
    });
    w->exec();

    QCOMPARE(driver.texts(), QStringList{kAgreementMissing});
    QVERIFY2(messageAfterMs >= 200, qPrintable(QString::number(messageAfterMs)));
    QVERIFY(windowUpWithEmptyText);
    // Nobody can accept an agreement that could not be shown.
    QVERIFY(!buttonsActive);
    // The quit comes once the box is dismissed, with exit code 0.
    QVERIFY(quitsBeforeDismissal.isEmpty());
    QCOMPARE(m_quits, QList<int>{0});
    QCOMPARE(Window1::instance()->m_Agree, true);
}

// The window grows from 680 x 503 to 800 x 573. The text area takes up the growth and keeps its
// margin of 15 on the right (800 - 15 - 770), the buttons move right and down, and the lower text
// only moves down.
void TestDialogs::agreementFollowsTheWindowSize()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    LicenseAgreement* w = LicenseAgreement::instance();
    const QSize growth(120, 70);
    w->resize(w->size() + growth);
    // The wheel stays where it is even when visible; show it to look.
    w->ProgressWheel1->show();

    // Waits for the resize to take effect; once the text area has its new size, the other controls
    // are checked without waiting.
    QTRY_COMPARE(windowRectOf(w->TextArea1), QRect(15, 35, 650 + 120, 385 + 70));
    QCOMPARE(windowRectOf(w->StaticText1), QRect(0, 7, 680, 20));
    QCOMPARE(w->StaticText1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(windowRectOf(w->StaticText2), QRect(42, 422 + 70, 575, 40));
    QCOMPARE(windowRectOf(w->BevelButton1), QRect(489 + 120, 466 + 70, 80, 25));
    QCOMPARE(windowRectOf(w->BevelButton2), QRect(581 + 120, 466 + 70, 80, 25));
    QCOMPARE(w->ProgressWheel1->parentWidget(), static_cast<QWidget*>(w->TextArea1));
    // These are window coordinates. The text area starts at (15, 35), so the wheel sits at (309,
    // 176) inside it, and stays there as the area grows.
    QCOMPARE(windowRectOf(w->ProgressWheel1), QRect(324, 211, 32, 32));
}

// ---------------------------------------------------------------- viewer

void TestDialogs::viewerShowsTheDocumentReadOnly()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Globals::fileToDisplay = "License.rtf";
    LicenseView* v = LicenseView::instance();

    QVERIFY(v->isVisible());
    QVERIFY(!v->isModal());
    QCOMPARE(v->windowTitle(), QString("Q9 License Agreement"));
    QCOMPARE(v->PushButton1->text(), QString("Ok"));
    QCOMPARE(windowRectOf(v->PushButton1), QRect(580, 464, 80, 25));
    QVERIFY(isBold(v->TextArea1, "Read these terms."));
    QVERIFY(v->ProgressWheel1->isHidden());

    // Taken before the key presses, so the comparison shows that neither typing nor Delete changed
    // the text.
    const QString shown = v->TextArea1->toPlainText();
    QVERIFY(v->TextArea1->isReadOnly());
    QTest::keyClicks(v->TextArea1, "xyz");
    QTest::keyClick(v->TextArea1, Qt::Key_Delete);
    QCOMPARE(v->TextArea1->toPlainText(), shown);

    for (QWidget* target : {static_cast<QWidget*>(v), static_cast<QWidget*>(v->PushButton1)})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    // A close caused by one of the keys may finish only when events run, so they are run before
    // checking that the viewer is still there.
    runPendingEvents();
    QVERIFY2(LicenseView::existing() == v, "the viewer was closed");
    QVERIFY(v->isVisible());

    QTest::mouseClick(v->PushButton1, Qt::LeftButton);
    QTRY_VERIFY(!LicenseView::existing());
}

void TestDialogs::viewerOpenedTwiceKeepsItsDocument()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Globals::fileToDisplay = "License.rtf";
    LicenseView* first = LicenseView::instance();
    // A title the viewer would not choose itself, so it shows whether a second instance() sets the
    // title again.
    first->setWindowTitle("set by the opener");

    help.write("License.rtf", kRevisedRtf);
    QCOMPARE(LicenseView::instance(), first);
    // Not opened again: neither reloaded nor retitled.
    QVERIFY(first->TextArea1->toPlainText().contains("Terms of use."));
    QCOMPARE(first->windowTitle(), QString("set by the opener"));
    QCOMPARE(visibleViewers(), 1);

    first->close();
    QTRY_VERIFY(!LicenseView::existing());
    // After a real close the new viewer reads the file afresh and has its own title again, not the
    // one set on the first.
    LicenseView* second = LicenseView::instance();
    QVERIFY(second->TextArea1->toPlainText().contains("Revised terms."));
    QCOMPARE(second->windowTitle(), QString("Q9 License Agreement"));
}

void TestDialogs::viewerReportsAMissingDocument_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<Unreadable>("how");
    QTest::addColumn<QString>("message");

    QTest::newRow("License.rtf missing") << "License.rtf" << Unreadable::FileMissing
                                         << "ERROR: File not found! (License.rtf)";
    QTest::newRow("help folder missing") << "License.rtf" << Unreadable::FolderMissing
                                         << "ERROR: File not found! (License.rtf)";
    QTest::newRow("License.rtf is a pipe") << "License.rtf" << Unreadable::Pipe
                                           << "ERROR: File not found! (License.rtf)";
    QTest::newRow("License.rtf yields no stream") << "License.rtf" << Unreadable::NoStream
                                                  << "ERROR: File not found! (License.rtf)";
    QTest::newRow("another document named") << "Other.rtf" << Unreadable::FileMissing
                                            << "ERROR: File not found! (Other.rtf)";
}

void TestDialogs::viewerReportsAMissingDocument()
{
    QFETCH(QString, document);
    QFETCH(Unreadable, how);
    QFETCH(QString, message);

    HelpFolder help;
    makeUnreadable(help, how);
    Globals::fileToDisplay = document;
    // Every opening reports it; none leaves a viewer behind, none quits.
    for (int opening = 1; opening <= 2; ++opening) {
        // The message box runs inside instance(), so the driver has to be in place first, or the
        // call would block with nobody to press Ok.
        MessageBoxDriver driver(pressOk);
        LicenseView* v = LicenseView::instance();
        QCOMPARE(driver.texts(), QStringList{message});
        QVERIFY(!v->isVisible());
        // The second pass must make a new viewer, so the first has to be gone before the loop goes
        // round.
        QTRY_VERIFY(!LicenseView::existing());
    }
    QVERIFY(m_quits.isEmpty());
}

void TestDialogs::viewerFollowsTheWindowSize()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Globals::fileToDisplay = "License.rtf";
    LicenseView* v = LicenseView::instance();
    v->resize(v->size() + QSize(100, 50));
    v->ProgressWheel1->show();

    QTRY_COMPARE(windowRectOf(v->TextArea1), QRect(13, 14, 654 + 100, 438 + 50));
    QCOMPARE(windowRectOf(v->PushButton1), QRect(580 + 100, 464 + 50, 80, 25));
    QCOMPARE(v->ProgressWheel1->parentWidget(), static_cast<QWidget*>(v->TextArea1));
    // The text area starts at (13, 14), which puts the wheel at (311, 203) inside it, whatever the
    // window's size.
    QCOMPARE(windowRectOf(v->ProgressWheel1), QRect(324, 217, 32, 32));
}

// ---------------------------------------------------------------- about

void TestDialogs::aboutNamesTheProgramAndVersion()
{
    AboutWindow* a = AboutWindow::instance();
    QVERIFY(a->isVisible());
    QCOMPARE(a->windowTitle(), QString("About"));
    QCOMPARE(a->StaticText1->text(), QString("Vantrell Q9 Utility"));
    // The first comparison ties the label to App::ShortVersion(), the second pins the number
    // itself. A new version needs the literal changed here and in aboutCloses().
    QCOMPARE(a->StaticText2->text(), "Version " + App::ShortVersion());
    QCOMPARE(a->StaticText2->text(), QString("Version 1.19.9.6"));
    QCOMPARE(a->PushButton1->text(), QString("View License Agreement"));
    QCOMPARE(a->PushButton2->text(), QString("Ok"));
    QCOMPARE(windowRectOf(a->PushButton1), QRect(20, 176, 182, 25));
    QCOMPARE(windowRectOf(a->PushButton2), QRect(292, 176, 86, 25));
    QCOMPARE(a->Canvas1->backdrop().size(), QSize(48, 48));
    QCOMPARE(windowRectOf(a->Canvas1), QRect(37, 34, 51, 51));
    QCOMPARE(a->Canvas1->parentWidget(), static_cast<QWidget*>(a->GroupBox1));
    // Not resizable.
    QCOMPARE(a->minimumSize(), QSize(398, 213));
    // Equal minimum and maximum sizes are what fix the window's size.
    QCOMPARE(a->maximumSize(), QSize(398, 213));

    // A second request shows the same window.
    QCOMPARE(AboutWindow::instance(), a);
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        shown += qobject_cast<AboutWindow*>(w) && w->isVisible();
    QCOMPARE(shown, 1);

    // Return and Escape press neither button.
    for (QWidget* target : {static_cast<QWidget*>(a), static_cast<QWidget*>(a->PushButton1),
                            static_cast<QWidget*>(a->PushButton2)})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    runPendingEvents();
    QVERIFY2(AboutWindow::existing() == a, "the About window was closed");
    QVERIFY(a->isVisible());
    QVERIFY(!LicenseView::existing());
}

void TestDialogs::aboutCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ok") << "Ok";
    QTest::newRow("click on the background") << "background";
    QTest::newRow("close box") << "close box";
}

void TestDialogs::aboutCloses()
{
    QFETCH(QString, how);
    AboutWindow* a = AboutWindow::instance();
    if (how == "Ok") {
        QTest::mouseClick(a->PushButton2, Qt::LeftButton);
    } else if (how == "background") {
        // Between the group box and the buttons.
        const QPoint empty(200, 168);
        // Makes sure the point hits the window itself and no control. The buttons begin at y =
        // 176, 8 pixels lower, so moving either of them up could break this test rather than the
        // window.
        QCOMPARE(a->childAt(empty), nullptr);
        QTest::mousePress(a, Qt::LeftButton, Qt::NoModifier, empty);
        QVERIFY(a->isVisible());   // the release closes it, not the press
        QTest::mouseRelease(a, Qt::LeftButton, Qt::NoModifier, empty);
    } else {
        a->close();
    }
    QTRY_VERIFY(!AboutWindow::existing());

    // The next request makes a fresh one.
    AboutWindow* again = AboutWindow::instance();
    QVERIFY(again->isVisible());
    QCOMPARE(again->StaticText2->text(), QString("Version 1.19.9.6"));
}

void TestDialogs::aboutOpensTheAgreementInOneViewer()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    AboutWindow* a = AboutWindow::instance();

    QTest::mouseClick(a->PushButton1, Qt::LeftButton);
    LicenseView* v = LicenseView::existing();
    QVERIFY(v && v->isVisible());
    // cleanup() leaves this name empty, so finding it set shows that the button press did it.
    QCOMPARE(Globals::fileToDisplay, QString("License.rtf"));
    // Differs from the viewer's own title, "Q9 License Agreement", so it shows that opening from
    // the About window renames the viewer.
    QCOMPARE(v->windowTitle(), QString("Q9 Utility License Agreement"));
    QVERIFY(v->TextArea1->toPlainText().contains("Terms of use."));
    QVERIFY(a->isVisible());

    // The second press brings the same viewer forward, its document as loaded.
    help.write("License.rtf", kRevisedRtf);
    QTest::mouseClick(a->PushButton1, Qt::LeftButton);
    QVERIFY2(LicenseView::existing() == v, "the viewer was closed");
    QVERIFY(v->TextArea1->toPlainText().contains("Terms of use."));
    QCOMPARE(visibleViewers(), 1);
    QVERIFY(a->isVisible());

    // Once closed, the next press reads the file again.
    v->close();
    QTRY_VERIFY(!LicenseView::existing());
    QTest::mouseClick(a->PushButton1, Qt::LeftButton);
    QVERIFY(LicenseView::existing());
    QVERIFY(LicenseView::existing()->TextArea1->toPlainText().contains("Revised terms."));
    QCOMPARE(LicenseView::existing()->windowTitle(), QString("Q9 Utility License Agreement"));
}

void TestDialogs::aboutWithTheAgreementMissing()
{
    // Nothing is written into the folder, so each press meets a missing file.
    HelpFolder help;
    AboutWindow* a = AboutWindow::instance();
    for (int press = 1; press <= 2; ++press) {
        // EveryBox matters here because the test is about the number of messages: a second box
        // from the same press would show up in texts() and fail the comparison.
        MessageBoxDriver driver(pressOk, MessageBoxDriver::EveryBox);
        QTest::mouseClick(a->PushButton1, Qt::LeftButton);
        // Not shown again after it closed itself, not even until it is gone.
        QCOMPARE(visibleViewers(), 0);
        QTRY_VERIFY(!LicenseView::existing());
        // One message per press, once what the press left pending has run too,
        // and the About window carries on.
        runPendingEvents();
        QCOMPARE(driver.texts(), QStringList{"ERROR: File not found! (License.rtf)"});
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY2(AboutWindow::existing() == a, "the About window was closed");
        QVERIFY(a->isVisible());
    }
    QVERIFY(m_quits.isEmpty());
}

void TestDialogs::aboutAndViewerOpenOverTheWindowInFront()
{
    HelpFolder help;
    help.write("License.rtf", kAgreementRtf);
    Window1* main = Window1::instance();
    main->show();
    main->move(40, 30);
    main->activateWindow();
    // Centring depends on which window is in front, and activation is up to the window system, so
    // the test waits for it before opening the next window.
    QVERIFY(QTest::qWaitForWindowActive(main));

    AboutWindow* a = AboutWindow::instance();
    QVERIFY(centredOver(WindowFrame::onScreen(a), WindowFrame::onScreen(main)));

    // The About window was centred over the main window, so without this move a viewer centred
    // over either would pass. A shift of 60 and 40 is well beyond the 3 pixels centredOver()
    // allows.
    a->move(a->pos() + QPoint(60, 40));
    a->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(a));
    QTest::mouseClick(a->PushButton1, Qt::LeftButton);
    LicenseView* v = LicenseView::existing();
    QVERIFY(v);
    QVERIFY(centredOver(WindowFrame::onScreen(v), WindowFrame::onScreen(a)));
}

int main(int argc, char** argv)
{
    App app(argc, argv);
    // The tests keep closing the last visible window, which by default would make Qt quit the
    // application in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    TestDialogs test;
    // qExec() returns the number of failed tests, so the process exits with 0 only when none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
