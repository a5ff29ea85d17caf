/*
 * Drives the real main window through the ways a user can pick the firmware folder: the yes/cancel
 * question, keys and typed paths in the folder field, and the Default, Browse and version check
 * buttons. The main window and the globals outlive a single test, so init() puts folder, columns,
 * status text and HOME back to a known state before each test function and data row, and cleanup()
 * closes what is left open. Calls that open a modal window block, so a driver that answers the
 * window has to be set up before the call. The results are then read from the stored path, the
 * field text and the version columns.
 */
#include "TestStartup.h"
#include "ModalDriver.h"
#include "app/Globals.h"
#include "platform/Clock.h"
#include "platform/PictureBox.h"
#include "platform/SerialPort.h"
#include "platform/TabPanel.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace {

// Compared character for character with the label text, line break included, so a change of
// wording in the program has to be made here too.
const QString kQuestion = QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?");
const QString kCannotCreate = QStringLiteral("Cannot create folder!\nInvalid Path!");
const QString kNotResponding = QStringLiteral("Q9 is not responding.");
// An MCU file newer than any installed revision: the comparison marks it new.
const QString kMcuFile = QStringLiteral("q9m0140.hex");

// Return is expected to leave the question open, so its case needs the close box as well, or the
// modal loop would never end.
enum class Answer { Yes, Cancel, Escape, CloseBox, ReturnThenCloseBox };

// Shows the yes/cancel window as its caller does and answers it once it is up.
// Returns the answer that the caller reads afterwards.
bool ask(Answer answer, const std::function<void(MyYesWindow*)>& whileShown = {})
{
    MyYesWindow* question = MyYesWindow::instance();
    question->LabelText->setText(QStringLiteral("Question?"));
    question->LabelText2->setText(QStringLiteral("Detail"));
    // Has to exist before exec(), which blocks until the window closes; the callback runs inside
    // that nested loop. A failed QVERIFY in it marks the test as failed but returns from the
    // lambda alone.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* modal) {
        auto* shown = qobject_cast<MyYesWindow*>(modal);
        QVERIFY(shown);
        if (whileShown)
            whileShown(shown);
        switch (answer) {
        case Answer::Yes: shown->YesButton->click(); break;
        case Answer::Cancel: shown->CancelButton->click(); break;
        // The key goes to the child holding the focus, where a real key press would arrive, so the
        // window's own key handling is tested along with it.
        case Answer::Escape: QTest::keyClick(shown->focusWidget(), Qt::Key_Escape); break;
        case Answer::CloseBox: shown->close(); break;
        case Answer::ReturnThenCloseBox:
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
            QVERIFY2(shown->isVisible(), "Return answered the question");
            shown->close();
            break;
        }
    });
    question->exec();
    // The close leaves a deferred delete; each question gets a fresh window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The answer is a flag on the main window, not the result of exec(). It is read after the
    // question has been destroyed and so does not depend on its lifetime.
    return Window1::instance()->m_MyYesWindowResponse;
}

// Maps the top left corner into window coordinates, so widgets with different parents can be
// compared in one frame.
QRect geometryIn(const QWidget* widget, const QWidget* window) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }

}

class TestFolderChoice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Yes/cancel window.
    void answerIsTrueOnlyForYes_data();
    void answerIsTrueOnlyForYes();
    void yesDoesNotCarryOverToTheNextQuestion();
    void reactivationPutsTheFocusBackOnCancel();
    void buttonsAreFullHeightAndFollowTheBottomEdge();
    void longTextsEnlargeNeitherLabelNorWindow();

    // Keys in the folder field.
    void keysInTheFolderField_data();
    void keysInTheFolderField();

    // Typed folder.
    void typedFolder_data();
    void typedFolder();

    // Buttons.
    void defaultSetsTheDefaultFolderAndChecksEverything();
    void defaultWithoutHomeStillChecks();
    void browse_data();
    void browse();
    void checkVersionsNowIsDisabledWhileItChecks();

private:
    Window1* window() const { return Window1::instance(); }
    QString folder() const { return m_folder->path(); }
    void resetColumns();

    // Deletes the folder and its contents when replaced, so files made by one data row cannot be
    // seen by the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_home;
    // Set up by init() and dropped by cleanup(). A test that wants to record the message texts
    // itself swaps it for its own driver.
    std::unique_ptr<MessageBoxDriver> m_messages;
    QByteArray m_savedHome;
};

// A failure here keeps Qt Test from running the test functions, which all rely on the main window.
// HOME is saved before init() first overwrites it.
void TestFolderChoice::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    QVERIFY(window());
    // The silent version check waits for each rate in turn.
    Clock::setSpeedupForTests(8);
    m_savedHome = qgetenv("HOME");
}

void TestFolderChoice::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid() && m_home->isValid());
    // The default folder is built below HOME, so this keeps it inside a temporary folder and away
    // from the real home of whoever runs the tests.
    qputenv("HOME", m_home->path().toLocal8Bit());
    // With the port closed no Q9 can answer, which the tests that expect the "not responding" text
    // and "---" as installed version build on.
    window()->Serial1->close();
    window()->mStartup = false;
    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    // The stored path ends in "/", while QTemporaryDir::path() does not. Both the global and the
    // field get the same text, so the field counts as unchanged at the start.
    Globals::m_FolderPath = folder() + u'/';
    window()->FolderPath->setText(Globals::m_FolderPath);
    window()->StatusField->clear();
    window()->GetRevButton->setEnabled(true);
    resetColumns();
    // The scan's warnings about a missing folder are answered and recorded.
    m_messages = std::make_unique<MessageBoxDriver>([](QMessageBox* box) { box->done(QMessageBox::Ok); },
                                                    MessageBoxDriver::EveryBox);
}

void TestFolderChoice::cleanup()
{
    m_messages.reset();
    // A box can still be open here, as after a folder that could not be created or a check that
    // ended a test early. existing() does not create one, so null simply means nothing to close.
    if (MyMsgBoxWin* box = MyMsgBoxWin::existing())
        box->close();
    if (MyYesWindow* question = MyYesWindow::existing())
        question->close();
    // Closed windows wait for a deferred delete. Delivering it now makes existing() return null at
    // the start of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qputenv("HOME", m_savedHome);
}

// Marks that only a rescan, a version check and a comparison overwrite.
void TestFolderChoice::resetColumns()
{
    // No scan or version check writes this word; the tests expect "missing", "---" or a number
    // such as "01.40". Finding it unchanged therefore proves that the step did not run.
    window()->MCUavailableText->setText(QStringLiteral("sentinel"));
    window()->MCUinstalledText->setText(QStringLiteral("sentinel"));
    window()->newMCUavailable = false;
}

// ---- yes/cancel window ----

void TestFolderChoice::answerIsTrueOnlyForYes_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Yes") << Answer::Yes << true;
    QTest::newRow("Cancel") << Answer::Cancel << false;
    QTest::newRow("Escape") << Answer::Escape << false;
    QTest::newRow("close box") << Answer::CloseBox << false;
    QTest::newRow("Return answers nothing") << Answer::ReturnThenCloseBox << false;
}

void TestFolderChoice::answerIsTrueOnlyForYes()
{
    QFETCH(Answer, answer);
    QFETCH(bool, expected);
    // A stale true from elsewhere must not survive the opening.
    window()->m_MyYesWindowResponse = true;
    QCOMPARE(ask(answer), expected);
    // The window has to be gone as well as answered, since a kept instance would carry its texts
    // and focus into the next question.
    QVERIFY(!MyYesWindow::existing());
}

// The first question leaves the flag true. The second reads it while still open, which shows that
// opening clears it, not closing. The local starts as true so that the test also fails if the
// callback never runs.
void TestFolderChoice::yesDoesNotCarryOverToTheNextQuestion()
{
    QVERIFY(ask(Answer::Yes));
    bool answerWhileShown = true;
    QVERIFY(!ask(Answer::CloseBox, [&](MyYesWindow*) { answerWhileShown = window()->m_MyYesWindowResponse; }));
    QVERIFY(!answerWhileShown);
}

void TestFolderChoice::reactivationPutsTheFocusBackOnCancel()
{
    QWidget elsewhere;
    elsewhere.show();
    QWidget* focusAtFirst = nullptr;
    QWidget* focusAfterReturn = nullptr;
    ask(Answer::Cancel, [&](MyYesWindow* shown) {
        focusAtFirst = shown->focusWidget();
        // Moves the focus away from Cancel first; otherwise finding it on Cancel afterwards would
        // say nothing about the reactivation.
        shown->YesButton->setFocus();
        QApplication::setActiveWindow(&elsewhere);
        QApplication::setActiveWindow(shown);
        focusAfterReturn = shown->focusWidget();
        QCOMPARE(focusAtFirst, shown->CancelButton);
        QCOMPARE(focusAfterReturn, shown->CancelButton);
    });
    // The comparisons above sit in the callback and would be skipped without a failure if it never
    // ran. A null pointer here reveals that.
    QVERIFY(focusAtFirst);
}

void TestFolderChoice::buttonsAreFullHeightAndFollowTheBottomEdge()
{
    ask(Answer::Cancel, [](MyYesWindow* shown) {
        // Both buttons end at 157 + 25 = 182, with a gap of 410 - (318 + 80) = 12 between them.
        QCOMPARE(geometryIn(shown->YesButton, shown), QRect(318, 157, 80, 25));
        QCOMPARE(geometryIn(shown->CancelButton, shown), QRect(410, 157, 80, 25));
        const QRect group = geometryIn(shown->GroupBox1, shown);
        const QRect question = geometryIn(shown->LabelText, shown);
        const QRect detail = geometryIn(shown->LabelText2, shown);
        const QRect icon = geometryIn(shown->Canvas1, shown);

        // The extra 60 in height moves the buttons from 157 to 217, while the extra 100 in width
        // must leave their x at 318 and 410. The group box, labels and icon stay where they were.
        shown->resize(shown->width() + 100, shown->height() + 60);
        QCoreApplication::processEvents();
        QCOMPARE(geometryIn(shown->YesButton, shown), QRect(318, 217, 80, 25));
        QCOMPARE(geometryIn(shown->CancelButton, shown), QRect(410, 217, 80, 25));
        QCOMPARE(geometryIn(shown->GroupBox1, shown), group);
        QCOMPARE(geometryIn(shown->LabelText, shown), question);
        QCOMPARE(geometryIn(shown->LabelText2, shown), detail);
        QCOMPARE(geometryIn(shown->Canvas1, shown), icon);
    });
}

void TestFolderChoice::longTextsEnlargeNeitherLabelNorWindow()
{
    // 24 characters repeated 40 times give 960 without a space to wrap at, far wider than the 410
    // pixel label. A layout that followed the text's size hint would grow.
    const QString longText = QString(QStringLiteral("/a/very/long/folder/name")).repeated(40);
    ask(Answer::Cancel, [&](MyYesWindow* shown) {
        const QSize windowSize = shown->size();
        shown->LabelText->setText(longText + u'\n' + longText);
        shown->LabelText2->setText(longText);
        QCoreApplication::processEvents();
        QCOMPARE(shown->LabelText->size(), QSize(410, 48));
        QCOMPARE(shown->LabelText2->size(), QSize(410, 48));
        QCOMPARE(shown->size(), windowSize);
    });
}

// ---- keys in the folder field ----

void TestFolderChoice::keysInTheFolderField_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");  // "stored", "stored upper case" or a sub-folder name
    QTest::addColumn<bool>("checks");
    QTest::addColumn<bool>("focusOnTabPanel");

    QTest::newRow("Return, changed path") << int(Qt::Key_Return) << "sub" << true << true;
    QTest::newRow("Enter, changed path") << int(Qt::Key_Enter) << "sub" << true << true;
    QTest::newRow("Return, stored path") << int(Qt::Key_Return) << "stored" << false << true;
    // The comparison with the stored path ignores case. If it did not, the upper case text would
    // be checked, and either a question would appear or the stored path would change.
    QTest::newRow("Return, stored path in upper case") << int(Qt::Key_Return) << "stored upper case" << false << true;
    QTest::newRow("Tab, changed path") << int(Qt::Key_Tab) << "sub" << true << false;
    QTest::newRow("Tab, stored path") << int(Qt::Key_Tab) << "stored" << false << false;
    // Typing alone neither checks the path nor moves the focus on to the tab panel.
    QTest::newRow("a letter, changed path") << int(Qt::Key_A) << "sub" << false << false;
}

void TestFolderChoice::keysInTheFolderField()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(bool, checks);
    QFETCH(bool, focusOnTabPanel);

    // A folder that exists: a check stores it without a question.
    QVERIFY(QDir(folder()).mkdir(QStringLiteral("sub")));
    const QString stored = Globals::m_FolderPath;
    QString text = folder() + QStringLiteral("/sub");
    if (typed == u"stored")
        text = stored;
    else if (typed == u"stored upper case")
        text = stored.toUpper();

    QLineEdit* field = window()->FolderPath;
    field->setText(text);
    field->setFocus();
    // No row expects a question. If one appears it is closed, so the test fails at acted() below
    // instead of hanging in the modal loop.
    ModalDriver unexpected(ModalDriver::Modal, [](QWidget* modal) { modal->close(); }, 500);
    QTest::keyClick(field, Qt::Key(key));

    // A check shows in the stored path, which becomes the sub-folder with "/" added. Without a
    // check it must keep its old value, case included.
    QCOMPARE(Globals::m_FolderPath, checks ? folder() + QStringLiteral("/sub/") : stored);
    QVERIFY(!unexpected.acted());
    QCOMPARE(window()->focusWidget() == window()->TabPanel1, focusOnTabPanel);
    // The Tab rows expect the focus not to be on the tab panel, which would also hold if it had
    // stayed in the field, so that is ruled out separately.
    if (key == Qt::Key_Tab)
        QVERIFY2(window()->focusWidget() != field, "Tab did not move the focus on");
}

// ---- typed folder ----

void TestFolderChoice::typedFolder_data()
{
    // In "typed" and the expectations, %T is the test folder and %R the same
    // without its leading "/". "-" expects the stored folder to stay.
    QTest::addColumn<QStringList>("entries");  // made first; a trailing "/" makes a folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asks");
    // Picks the button to click and has no effect in rows where no question is asked.
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("storedFolder");
    QTest::addColumn<QString>("field");  // what the field shows at the end
    QTest::addColumn<bool>("rescans");
    QTest::addColumn<bool>("cannotCreate");

    // The stored path gains a trailing "/", but the field keeps the text as typed. The columns are
    // left alone because no folder was created.
    QTest::newRow("existing folder: stored, no question, no rescan")
        << QStringList{"old/"} << "%T/old" << false << false << "%T/old/" << "%T/old" << false << false;
    QTest::newRow("existing folder typed with trailing slash")
        << QStringList{"old/"} << "%T/old/" << false << false << "%T/old/" << "%T/old/" << false << false;
    // With /tmp/ab as test folder the typed text is tmp/ab/old, which has to be stored as
    // /tmp/ab/old/.
    QTest::newRow("existing folder typed without leading slash")
        << QStringList{"old/"} << "%R/old" << false << false << "%T/old/" << "%R/old" << false << false;
    // After a creation the field shows the stored form, with the trailing "/", and the new folder
    // is scanned.
    QTest::newRow("missing levels, Yes: created from the root down")
        << QStringList{} << "%T/x/y/z" << true << true << "%T/x/y/z/" << "%T/x/y/z/" << true << false;
    QTest::newRow("relative path is taken from the root")
        << QStringList{} << "%R/rel/new" << true << true << "%T/rel/new/" << "%T/rel/new/" << true << false;
    QTest::newRow("backslashes split like slashes")
        << QStringList{} << "%T/p\\q" << true << true << "%T/p/q/" << "%T/p/q/" << true << false;
    // The empty part between the two slashes adds no level, so d ends up directly in the test
    // folder.
    QTest::newRow("doubled separator stays in the same folder")
        << QStringList{} << "%T//d" << true << true << "%T/d/" << "%T/d/" << true << false;
    QTest::newRow("missing folder, Cancel: field restored")
        << QStringList{} << "%T/x" << true << false << "-" << "%T/" << false << false;
    // An empty text is asked about like a missing folder, with an empty detail line. Yes then
    // creates nothing, and the stored path returns to the field.
    QTest::newRow("emptied field, Yes: field restored")
        << QStringList{} << "" << true << true << "-" << "%T/" << false << false;
    // Unlike after Cancel, the field keeps the typed text when the creation fails, and the stored
    // folder stays as it was.
    QTest::newRow("file in the way, Yes: cannot create")
        << QStringList{"file"} << "%T/file/sub" << true << true << "-" << "%T/file/sub" << false << true;
    // A plain file does not count as an existing folder, so the question still comes up, and the
    // creation then fails on the file.
    QTest::newRow("file of the typed name, Yes: cannot create")
        << QStringList{"file"} << "%T/file" << true << true << "-" << "%T/file" << false << true;
}

void TestFolderChoice::typedFolder()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, typed);
    QFETCH(bool, asks);
    QFETCH(bool, yes);
    QFETCH(QString, storedFolder);
    QFETCH(QString, field);
    QFETCH(bool, rescans);
    QFETCH(bool, cannotCreate);

    const QString root = folder();
    // Takes its argument by value, so the fetched row data stay unchanged. With /tmp/ab as root,
    // "%T/x" becomes /tmp/ab/x and "%R/x" becomes tmp/ab/x.
    const auto expand = [&](QString s) {
        return s.replace(QStringLiteral("%T"), root).replace(QStringLiteral("%R"), root.mid(1));
    };
    for (const QString& entry : entries) {
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir(root).mkdir(entry.chopped(1)));
        } else {
            QFile f(QDir(root).filePath(entry));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    const QString before = Globals::m_FolderPath;
    // The question shows the typed path with ":" in place of "/": /tmp/ab/x reads :tmp:ab:x.
    // Backslashes stay, and a doubled slash gives "::", so the text is shown before any clean-up
    // of the path.
    const QString candidate = QString(expand(typed)).replace(u'/', u':');

    window()->FolderPath->setText(expand(typed));
    QString questionText, detailText;
    // The label texts are copied while the question is up, since the window may be deleted by the
    // time they are compared.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* modal) {
        auto* question = qobject_cast<MyYesWindow*>(modal);
        QVERIFY(question);
        questionText = question->LabelText->text();
        detailText = question->LabelText2->text();
        (yes ? question->YesButton : question->CancelButton)->click();
    }, asks ? 5000 : 500);
    // Called directly, without a key press, so these rows depend on the path handling alone. It
    // returns after the driver has answered the question.
    window()->CheckFolderPath();

    QCOMPARE(driver.acted(), asks);
    if (asks) {
        QCOMPARE(questionText, kQuestion);
        QCOMPARE(detailText, candidate);
    }
    QCOMPARE(Globals::m_FolderPath, storedFolder == u"-" ? before : expand(storedFolder));
    QCOMPARE(window()->FolderPath->text(), expand(field));
    if (storedFolder != u"-")
        QVERIFY(QFileInfo(Globals::m_FolderPath).isDir());
    // The new folder is empty, so a rescan shows the MCU as missing.
    QCOMPARE(window()->MCUavailableText->text(), rescans ? QStringLiteral("missing") : QStringLiteral("sentinel"));
    // The error box is still open after the call has returned, so it can be inspected here;
    // cleanup() closes it.
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    QCOMPARE(box != nullptr, cannotCreate);
    if (box)
        QCOMPARE(box->MyMsgBoxText->text(), kCannotCreate);
}

// ---- buttons ----

void TestFolderChoice::defaultSetsTheDefaultFolderAndChecksEverything()
{
    const QString defaultFolder = m_home->path() + QStringLiteral("/Vantrell/Q9_Firmware/");
    // Creates an empty file in the folder stored so far. If the scan still looked there it would
    // find 01.40, so "missing" below proves that it used the default folder.
    QFile(folder() + u'/' + kMcuFile).open(QIODevice::WriteOnly);
    QStringList texts;
    auto recorder = std::make_unique<MessageBoxDriver>(
        [&](QMessageBox* box) {
            texts << box->text();
            box->done(QMessageBox::Ok);
        },
        MessageBoxDriver::EveryBox);
    // Drops the driver from init() so that the recorder alone answers the boxes. The recorder
    // already exists, which leaves no moment without one.
    m_messages.reset();

    window()->DefaultButton->click();

    QCOMPARE(Globals::m_FolderPath, defaultFolder);
    QCOMPARE(window()->FolderPath->text(), defaultFolder);
    // The scan, not the button, makes the missing folder after saying so.
    QVERIFY(QFileInfo(defaultFolder).isDir());
    // Comparing the whole list also requires that exactly one box was shown.
    QCOMPARE(texts, QStringList{"The firmware folder path is invalid.  It will be set to the default."});
    QCOMPARE(window()->MCUavailableText->text(), QStringLiteral("missing"));
    QVERIFY(window()->StatusField->toPlainText().contains(kNotResponding));
    QCOMPARE(window()->MCUinstalledText->text(), QStringLiteral("---"));
}

void TestFolderChoice::defaultWithoutHomeStillChecks()
{
    const QString stored = Globals::m_FolderPath;
    QFile(folder() + u'/' + kMcuFile).open(QIODevice::WriteOnly);
    // Below a home that does not exist there is no usable default folder. The stored folder must
    // stay, and the scan and version check must still run on it, which the 01.40 from its file
    // shows.
    qputenv("HOME", QByteArray("/nonexistent/home/for/this/test"));

    window()->DefaultButton->click();

    QCOMPARE(Globals::m_FolderPath, stored);
    QCOMPARE(window()->MCUavailableText->text(), QStringLiteral("01.40"));
    QVERIFY(window()->StatusField->toPlainText().contains(kNotResponding));
    QVERIFY(window()->newMCUavailable);
}

void TestFolderChoice::browse_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("cancelled: still rescans and compares") << false;
}

void TestFolderChoice::browse()
{
    QFETCH(bool, choose);
    const QString stored = Globals::m_FolderPath;
    const QString chosen = folder() + QStringLiteral("/chosen");
    QVERIFY(QDir(folder()).mkdir(QStringLiteral("chosen")));
    // The two folders hold different versions, 01.40 in the stored one and 01.50 in the chosen
    // one, so the column tells which of them was scanned.
    QFile(folder() + u'/' + kMcuFile).open(QIODevice::WriteOnly);
    QFile(chosen + QStringLiteral("/q9m0150.hex")).open(QIODevice::WriteOnly);

    QString initialFolder, acceptCaption;
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        initialFolder = dialog->directory().absolutePath() + u'/';
        acceptCaption = dialog->labelText(QFileDialog::Accept);
        if (choose) {
            dialog->setDirectory(chosen);
            // QFileDialog::accept() is protected, while the same slot in QDialog is public. The
            // call is virtual and still reaches the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    window()->BrowseButton->click();

    QVERIFY(driver.acted());
    QCOMPARE(initialFolder, stored);
    QCOMPARE(acceptCaption, QStringLiteral("Select"));
    const QString expected = choose ? chosen + u'/' : stored;
    QCOMPARE(Globals::m_FolderPath, expected);
    QCOMPARE(window()->FolderPath->text(), expected);
    QCOMPARE(window()->MCUavailableText->text(), choose ? QStringLiteral("01.50") : QStringLiteral("01.40"));
    // Compared against the untouched installed column; the Q9 is not sensed.
    QVERIFY(window()->newMCUavailable);
    QCOMPARE(window()->MCUinstalledText->text(), QStringLiteral("sentinel"));
    QVERIFY(!window()->StatusField->toPlainText().contains(kNotResponding));
}

void TestFolderChoice::checkVersionsNowIsDisabledWhileItChecks()
{
    QFile(folder() + u'/' + kMcuFile).open(QIODevice::WriteOnly);
    QList<bool> enabledWhenReported;
    // The signal arrives while the text is being written, so the button is sampled in the middle
    // of the check. Later changes are ignored once one sample is stored.
    const QMetaObject::Connection watch = connect(window()->StatusField, &QTextEdit::textChanged, this, [&] {
        if (window()->StatusField->toPlainText().contains(kNotResponding) && enabledWhenReported.isEmpty())
            enabledWhenReported << window()->GetRevButton->isEnabled();
    });

    window()->GetRevButton->click();
    // The lambda refers to a local list, and the status field outlives this test. A later change,
    // such as the clear() in init(), would otherwise write through a dangling reference.
    disconnect(watch);

    // An empty list would fail too, so this proves both that the message appeared and that the
    // button was disabled at that moment.
    QCOMPARE(enabledWhenReported, QList<bool>{false});
    QVERIFY(window()->GetRevButton->isEnabled());
    QCOMPARE(window()->MCUavailableText->text(), QStringLiteral("01.40"));
    QCOMPARE(window()->MCUinstalledText->text(), QStringLiteral("---"));
    QVERIFY(window()->newMCUavailable);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestFolderChoice)
#include "tst_folderchoice.moc"
