#include "TestStartup.h"
#include "app/App.h"
#include "app/Globals.h"
#include "platform/HelpViewer.h"
#include "platform/Quit.h"
#include "platform/TabPanel.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/main/MenuBar1.h"
#include "ui/main/Window1.h"

#include "ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

// Receives the URLs that would go to the desktop's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in the order of arrival, so a comparison with a list of one also shows that nothing was
    // opened twice.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, given as a string, so it has to stay a slot and a
    // rename must be repeated where the handler is set.
    void open(const QUrl& url) { urls << url; }
};

// The shared menu bar, its commands on the main window and the window's keys.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void barHoldsTheMenusInOrder();
    void itemsAsBuilt_data();
    void itemsAsBuilt();
    void accessorsFindTheItemsByName_data();
    void accessorsFindTheItemsByName();
    void contentAreaKeepsTheDesignSizeBelowTheBar();
    void updateEnablesAllButSaveAs();
    void viewItemsIgnoreChoicesDuringStartup_data();
    void viewItemsIgnoreChoicesDuringStartup();
    void verboseLoggingFlipsMarkAndFlag();
    void advancedModeTwiceReturnsToTheStartingLayout();
    void commandsOnlyActWhileTheMainWindowIsInFront();
    void aboutShowsTheAboutWindow();
    void helpOpensTheViewerOnTheHomePage();
    void browserHelpHandsTheFileUrlToTheBrowser();
    void releaseNotesWithoutFolderReportsTheMissingFile();
    void windowKeysActOnTheLogOfTheFirmwarePage_data();
    void windowKeysActOnTheLogOfTheFirmwarePage();
    // Stays last: QtTest runs the slots in the order they are declared, and this one destroys the
    // window that the others share.
    void quitClosesTheWindowsAndTheBarOutlivesThem();

private:
    // Asks for the window on each call instead of keeping a pointer, because the quit test
    // replaces it; once the old window is gone, this call makes the new one.
    Window1* w() const { return Window1::instance(); }
    void bringMainToFront()
    {
        w()->show();
        w()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w()));
    }
    // Gives the captions from top to bottom, with "-" for a separator. The name must be that of a
    // QMenu on the bar, as the result of the search is used without a check.
    QStringList captionsOf(const QString& menuName) const
    {
        QStringList captions;
        auto* menu = MenuBar1::instance()->findChild<QMenu*>(menuName);
        for (QAction* a : menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    }
};

void TestMenus::initTestCase()
{
    // Settings are written first so that they are there when Event_Open() starts the program; that
    // call must create the main window and leave its startup phase before it returns.
    QVERIFY(TestStartup::writeSettings());
    App::instance()->Event_Open();
    QVERIFY(Window1::existing());
    QVERIFY(!w()->mStartup);
}

void TestMenus::init()
{
    bringMainToFront();
    // The View items ignore a choice while this is set, so each test starts with it off.
    w()->mStartup = false;
}

void TestMenus::barHoldsTheMenusInOrder()
{
    QCOMPARE(w()->menuBar(), MenuBar1::instance());
    QVERIFY(w()->menuBar()->isVisible());
    QStringList menus;
    // Joins object name and caption, so that one comparison covers names, captions and order.
    for (QAction* a : MenuBar1::instance()->actions())
        menus << a->objectName() + u'=' + a->text();
    QCOMPARE(menus, (QStringList{"FileMenu=File", "ViewMenu=View", "HelpMenu=Help"}));
    // "Quit" comes above "Save As".
    QCOMPARE(captionsOf("FileMenu"), (QStringList{"Quit", "Save As"}));
    QCOMPARE(captionsOf("ViewMenu"), (QStringList{"Advanced Mode", "Verbose Logging"}));
    QCOMPARE(captionsOf("HelpMenu"), (QStringList{"Q9 Utility Help...", "Q9 Firmware Release Notes...",
                                                  "About Q9 Utility...", "-", "Open Help In Browser"}));
}

void TestMenus::itemsAsBuilt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("separator");
    QTest::newRow("FileQuit") << "FileQuit" << "Quit" << QKeySequence("Ctrl+Q") << false << false;
    QTest::newRow("FileSaveAs") << "FileSaveAs" << "Save As" << QKeySequence("Ctrl+S") << false << false;
    QTest::newRow("ViewAdvancedMode") << "ViewAdvancedMode" << "Advanced Mode" << QKeySequence() << true << false;
    QTest::newRow("ViewTraceMenu") << "ViewTraceMenu" << "Verbose Logging" << QKeySequence() << true << false;
    QTest::newRow("HelpQ9UtilHelp") << "HelpQ9UtilHelp" << "Q9 Utility Help..." << QKeySequence("Ctrl+?") << false
                                    << false;
    QTest::newRow("HelpReleaseNotes") << "HelpReleaseNotes" << "Q9 Firmware Release Notes..." << QKeySequence()
                                      << false << false;
    QTest::newRow("HelpAboutQ9Util") << "HelpAboutQ9Util" << "About Q9 Utility..." << QKeySequence() << false
                                     << false;
    // A separator is a line: a caption would be drawn beside it on some styles.
    QTest::newRow("UntitledSeparator") << "UntitledSeparator" << "" << QKeySequence() << false << true;
    QTest::newRow("BrowserHelp") << "BrowserHelp" << "Open Help In Browser" << QKeySequence() << false << false;
}

void TestMenus::itemsAsBuilt()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);
    QFETCH(bool, separator);
    QAction* item = MenuBar1::instance()->item(name);
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
    QCOMPARE(item->isCheckable(), checkable);
    QCOMPARE(item->isSeparator(), separator);
    QVERIFY(item->isVisible());
}

void TestMenus::accessorsFindTheItemsByName_data()
{
    QTest::addColumn<QString>("name");
    // Holds the pointer that the accessor returned while the rows were built. The window exists by
    // then, because initTestCase() runs before any data function.
    QTest::addColumn<QAction*>("found");
    Window1* main = w();
    const QList<std::pair<const char*, QAction*>> rows{
        {"HelpMenu", main->HelpMenu()},           {"BrowserHelp", main->BrowserHelp()},
        {"UntitledSeparator", main->UntitledSeparator()}, {"HelpAboutQ9Util", main->HelpAboutQ9Util()},
        {"HelpReleaseNotes", main->HelpReleaseNotes()}, {"HelpQ9UtilHelp", main->HelpQ9UtilHelp()},
        {"ViewMenu", main->ViewMenu()},           {"ViewTraceMenu", main->ViewTraceMenu()},
        {"ViewAdvancedMode", main->ViewAdvancedMode()}, {"FileMenu", main->FileMenu()},
        {"FileSaveAs", main->FileSaveAs()},       {"FileQuit", main->FileQuit()}};
    for (const auto& [name, found] : rows)
        QTest::newRow(name) << QString(name) << found;
}

void TestMenus::accessorsFindTheItemsByName()
{
    QFETCH(QString, name);
    QFETCH(QAction*, found);
    QVERIFY(found);
    // The check goes both ways: the accessor's action carries the name, and a search for the name
    // finds the same action.
    QCOMPARE(found->objectName(), name);
    // Names are unique across the whole bar.
    QCOMPARE(MenuBar1::instance()->item(name), found);
}

void TestMenus::contentAreaKeepsTheDesignSizeBelowTheBar()
{
    QWidget* content = w()->centralWidget();
    QCOMPARE(content->size(), QSize(Window1::kDesignWidth, Window1::kDesignHeight));
    // QRect::bottom() is the last row inside the bar: a bar 22 high at the top has its bottom at
    // 21, and content directly below it starts at 22.
    QVERIFY(content->geometry().top() >= w()->menuBar()->geometry().bottom());
}

void TestMenus::updateEnablesAllButSaveAs()
{
    MenuBar1* bar = MenuBar1::instance();
    // Each item is set to the opposite of what the update should give, so an update that did
    // nothing would fail the checks below.
    w()->HelpAboutQ9Util()->setEnabled(false);
    w()->FileSaveAs()->setEnabled(true);
    w()->BrowserHelp()->setEnabled(false);

    // A Control key press is the toolkit's cue that a shortcut may act.
    QTest::keyClick(w(), Qt::Key_Z, Qt::ControlModifier);
    // findChildren() also reaches the actions inside the menus. Actions without a name are passed
    // over, as the rule is checked by name.
    for (QAction* item : bar->findChildren<QAction*>())
        if (!item->objectName().isEmpty())
            QVERIFY2(item->isEnabled() == (item->objectName() != "FileSaveAs"), qPrintable(item->objectName()));

    // And before a menu opens.
    w()->HelpAboutQ9Util()->setEnabled(false);
    w()->FileSaveAs()->setEnabled(true);
    // Emits the signal by hand, which runs the update without a menu popping up and waiting for
    // input.
    emit bar->findChild<QMenu*>("HelpMenu")->aboutToShow();
    QVERIFY(w()->HelpAboutQ9Util()->isEnabled());
    QVERIFY(!w()->FileSaveAs()->isEnabled());
}

void TestMenus::viewItemsIgnoreChoicesDuringStartup_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Verbose Logging") << "ViewTraceMenu";
    QTest::newRow("Advanced Mode") << "ViewAdvancedMode";
}

void TestMenus::viewItemsIgnoreChoicesDuringStartup()
{
    QFETCH(QString, name);
    QAction* item = MenuBar1::instance()->item(name);
    // setChecked() does not emit triggered(), so the starting state is set without running the
    // command.
    item->setChecked(false);
    Globals::m_Verbose = false;
    Globals::m_AdvancedMode = false;
    const QString sendCaption = w()->SendQ9Button->text();

    w()->mStartup = true;
    // trigger() flips the mark of a checkable item before the command runs, so the mark found
    // clear below means that the command took it back.
    item->trigger();
    w()->mStartup = false;

    QVERIFY(!item->isChecked());
    QVERIFY(!Globals::m_Verbose);
    QVERIFY(!Globals::m_AdvancedMode);
    QCOMPARE(w()->SendQ9Button->text(), sendCaption);
}

void TestMenus::verboseLoggingFlipsMarkAndFlag()
{
    QAction* item = w()->ViewTraceMenu();
    item->setChecked(false);
    Globals::m_Verbose = false;
    // Three rounds cover switching on, off and on again, with mark and flag in step each time.
    for (bool expected : {true, false, true}) {
        item->trigger();
        QCOMPARE(item->isChecked(), expected);
        QCOMPARE(Globals::m_Verbose, expected);
    }
    // The flag is not set in this test, so it has to be off already when the test starts.
    QVERIFY(!Globals::m_AdvancedMode);
}

void TestMenus::advancedModeTwiceReturnsToTheStartingLayout()
{
    Globals::m_FirmwareStatus = "Main";
    QAction* item = w()->ViewAdvancedMode();
    item->setChecked(false);
    Globals::m_AdvancedMode = false;
    // Clearing the mark and the flag does not run the command, so the basic layout is set directly
    // to give a known start.
    w()->SetAdvancedControls(false);
    const QString basicCaption = w()->SendQ9Button->text();
    // isHidden() reads the control's own state, so the result does not depend on whether the page
    // around it is in front, as isVisible() would.
    QVERIFY(w()->MCUcheck->isHidden());

    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(Globals::m_AdvancedMode);
    QVERIFY(!w()->MCUcheck->isHidden());
    QCOMPARE(w()->SendQ9Button->text(), QString("Send Checked Items To Q9"));

    // The caption is compared with the one read before the first trigger, so the test need not
    // know the basic wording.
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!Globals::m_AdvancedMode);
    QVERIFY(w()->MCUcheck->isHidden());
    QCOMPARE(w()->SendQ9Button->text(), basicCaption);
}

void TestMenus::commandsOnlyActWhileTheMainWindowIsInFront()
{
    QAction* item = w()->ViewTraceMenu();
    item->setChecked(false);
    Globals::m_Verbose = false;
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    // Activation arrives through the event loop; without the wait the main window could still be
    // in front when the command is triggered.
    QVERIFY(QTest::qWaitForWindowActive(&other));

    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!Globals::m_Verbose);
}

void TestMenus::aboutShowsTheAboutWindow()
{
    w()->HelpAboutQ9Util()->trigger();
    // Looked up right after trigger() returns, so the command must show the window without waiting
    // for it to be closed.
    AboutWindow* about = AboutWindow::existing();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    about->close();
}

void TestMenus::helpOpensTheViewerOnTheHomePage()
{
    HelpEngine* engine = App::instance()->helpEngine();
    QVERIFY(engine);
    // Makes sure the page is on disk, so a missing help folder is reported here and not as a
    // failure of the viewer.
    QVERIFY(QFileInfo(QDir(engine->HelpFolder).filePath("Q9Utility.htm")).isFile());
    w()->HelpQ9UtilHelp()->trigger();
    HelpViewer* viewer = engine->viewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->currentPage().fileName(), QString("Q9Utility.htm"));
    viewer->close();
}

void TestMenus::browserHelpHandsTheFileUrlToTheBrowser()
{
    UrlCatcher catcher;
    // Until the handler is removed, file URLs go to the catcher instead of the desktop. The
    // catcher is a local object, so the handler is unset before the test can end in a failed
    // check.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    w()->BrowserHelp()->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls,
             QList<QUrl>{QUrl::fromLocalFile(QDir(Globals::appHelpFolder).filePath("Q9Utility.htm"))});
    // Three slashes mean an empty host followed by an absolute path.
    QVERIFY(catcher.urls.first().toString().startsWith("file:///"));
}

void TestMenus::releaseNotesWithoutFolderReportsTheMissingFile()
{
    // Points to a folder that should not exist, so the notes cannot be found. The value stays set
    // after this test; the quit test clears it before the settings are saved.
    Globals::m_FolderPath = QDir::tempPath() + "/q9-no-such-folder/";
    MessageBoxDriver driver([](QMessageBox* box) { box->accept(); });
    w()->HelpReleaseNotes()->trigger();
    QCOMPARE(driver.texts(), QStringList{"ERROR: File not found! (q9fwnotes.rtf)"});
}

void TestMenus::windowKeysActOnTheLogOfTheFirmwarePage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("log");        // the log after the key
    QTest::addColumn<QString>("clipboard");  // what the clipboard holds after the key
    QTest::addColumn<QString>("selected");
    // The log holds "alpha beta gamma" with "beta" selected; the clipboard holds "old".
    QTest::newRow("Ctrl+X cuts") << 1 << int(Qt::Key_X) << true << "alpha  gamma" << "beta" << "";
    QTest::newRow("Ctrl+C copies") << 1 << int(Qt::Key_C) << true << "alpha beta gamma" << "beta" << "beta";
    QTest::newRow("Ctrl+A selects all") << 1 << int(Qt::Key_A) << true << "alpha beta gamma" << "old"
                                        << "alpha beta gamma";
    QTest::newRow("X without Control") << 1 << int(Qt::Key_X) << false << "alpha beta gamma" << "old" << "beta";
    QTest::newRow("Ctrl+B is no window key") << 1 << int(Qt::Key_B) << true << "alpha beta gamma" << "old" << "beta";
    // The log keeps its text and selection on the other pages, so unchanged results here show that
    // the page decides whether the key acts.
    QTest::newRow("Ctrl+X on the Port page") << 0 << int(Qt::Key_X) << true << "alpha beta gamma" << "old"
                                             << "beta";
    QTest::newRow("Ctrl+A on the Command Tester page") << 3 << int(Qt::Key_A) << true << "alpha beta gamma" << "old"
                                                       << "beta";
}

void TestMenus::windowKeysActOnTheLogOfTheFirmwarePage()
{
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(bool, control);
    QFETCH(QString, log);
    QFETCH(QString, clipboard);
    QFETCH(QString, selected);
    w()->TabPanel1->setValue(page);
    // The flag must follow the panel at once, without a turn of the event loop. The cast is there
    // because QCOMPARE needs both sides to have the same type.
    QCOMPARE(Globals::m_TabPanel, qint64(page));
    w()->StatusField->setPlainText("alpha beta gamma");
    QTextCursor cursor = w()->StatusField->textCursor();
    // "alpha" and the blank take 0 to 5, so 6 to 10 selects "beta". Cutting it leaves both blanks,
    // hence the two in "alpha  gamma".
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    w()->StatusField->setTextCursor(cursor);
    QApplication::clipboard()->setText("old");

    // Typed while no control has the focus.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // Without a focused control the outcome comes from the window's own key handling and not from
    // a text field that knows the same keys.
    QVERIFY(!QApplication::focusWidget());
    QTest::keyClick(w(), Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);

    QCOMPARE(w()->StatusField->toPlainText(), log);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    QCOMPARE(w()->StatusField->textCursor().selectedText(), selected);
}

void TestMenus::quitClosesTheWindowsAndTheBarOutlivesThem()
{
    // The hook receives the exit code and lets the test go on after the quit. It refers to this
    // local list, so it is removed straight after the trigger.
    QList<int> codes;
    Quit::setHookForTests([&codes](int code) { codes << code; });
    // Verbose on, as its menu item sets it; the folder back to the default.
    w()->ViewTraceMenu()->setChecked(true);
    // Set by hand because setChecked() does not run the command that would set it.
    Globals::m_Verbose = true;
    Globals::m_FolderPath.clear();
    // A QPointer turns null when its object is destroyed, which is how the end of the old window
    // is seen.
    QPointer<Window1> first = w();

    w()->FileQuit()->trigger();
    Quit::setHookForTests({});
    QCOMPARE(codes, QList<int>{0});
    // Directly after the quit the window may be destroyed already or merely closed; both count.
    QVERIFY(first.isNull() || !first->isVisible());
    // Waits for the destruction before w() is called again, since w() would otherwise still return
    // the old window.
    QTRY_VERIFY(first.isNull());

    // A new main window shows the same bar, with the marks of the settings
    // the first one saved.
    MenuBar1* bar = MenuBar1::instance();
    QCOMPARE(w()->menuBar(), bar);
    QVERIFY(w() != nullptr);
    // The new window was given no mark by the test, so a checked item shows that the setting was
    // saved on quitting and read back.
    QVERIFY(w()->ViewTraceMenu()->isChecked());
    QCOMPARE(bar->item("ViewTraceMenu"), w()->ViewTraceMenu());
}

int main(int argc, char** argv)
{
    // Written out instead of QTEST_MAIN because the tests need the program's own App object, which
    // they reach through App::instance().
    App app(argc, argv);
    // The tests close windows, the main window among them; without this, closing the last one
    // would ask the application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    TestMenus test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_menus.moc"
