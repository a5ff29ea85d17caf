/*
 * Drives the help viewer with simulated clicks and key presses and checks its contents, index,
 * search, history and page view, against the program's own Help folder or a four-page book written
 * to a temporary folder. Apart from the start-up test, which takes the engine that App makes, the
 * tests make an engine of their own, point it at a book and have openHome run the home page and
 * return the viewer. They share one App, one main window and the global help folder. The small
 * functions at the top find entries, links and texts, so that the tests can compare them as plain
 * values.
 */
#include "TestStartup.h"
#include "app/App.h"
#include "app/Globals.h"
#include "platform/HelpViewer.h"
#include "platform/WindowPlacement.h"
#include "ui/Pictures.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/main/Window1.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// The build copies the program's Help folder beside the executables.
QString bookFolder()
{
    // The path comes from the running program's place, so this works only once the application
    // object exists.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Help"));
}

// The address the viewer should report for a target as the book writes it. "firmware.htm#folder"
// becomes the file firmware.htm in folder with the fragment "folder"; given to fromLocalFile
// whole, the # would count as part of the file name.
QUrl bookPage(const QString& folder, const QString& target)
{
    // Section 0 is everything before the first #, or the whole target where there is none.
    QUrl url = QUrl::fromLocalFile(QDir(folder).filePath(target.section('#', 0, 0)));
    if (target.contains('#'))
        url.setFragment(target.section('#', 1));
    return url;
}

// Pictures as a pixmap keeps them: premultiplied, so that half-transparent
// edges compare equal.
QImage premultiplied(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Image equality covers the size as well as the pixels, so the icon is asked for at 16 x 16 before
// it is held against one of the Pictures.
QImage iconPicture(const QTreeWidgetItem* item)
{
    return premultiplied(item->icon(0).pixmap(16, 16).toImage());
}

// A hidden row is still in the list and in count(). By default it is listed too; visibleOnly
// leaves it out, which shows what a filter lets through.
QStringList texts(const QListWidget* list, bool visibleOnly = false)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row) {
        if (!visibleOnly || !list->item(row)->isHidden())
            out << list->item(row)->text();
    }
    return out;
}

// Goes no deeper than the first level: the children of an entry are not listed, whether it is open
// or closed.
QStringList topLevelTexts(const QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

// Looks through all levels of the tree, closed branches included, for an entry with exactly this
// text. The first match wins where several entries share a text, and null comes back where none
// has it.
QTreeWidgetItem* contentsEntry(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A failed check in here returns from this function alone: the test is marked as failed, but its
// next line still runs.
void showTab(HelpViewer* viewer, const QString& caption)
{
    auto* tabs = viewer->findChild<QTabWidget*>();
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    }
    // Where no tab has the caption the loop changes nothing, and this comparison is what reports
    // it.
    QCOMPARE(tabs->tabText(tabs->currentIndex()), caption);
}

void clickContentsEntry(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Has to come before the click: it opens closed parents and scrolls, and the rectangle read
    // next is in viewport coordinates, so one read earlier would point to the wrong place.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Where the link to href sits in the shown page, scrolled into view.
QPoint linkPosition(QTextBrowser* page, const QString& href)
{
    // A page is a chain of blocks, each made of fragments of one format. A link's text is a
    // fragment whose format carries the href, so walking the fragments finds it without knowing
    // the link's wording.
    QTextDocument* document = page->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Compared with the href as the page writes it, so a link within the book is looked up
            // by its relative name, such as "b.htm".
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            // The page is scrolled to the link first, since cursorRect answers in viewport
            // coordinates, which change with scrolling.
            page->setTextCursor(cursor);
            page->ensureCursorVisible();
            // The caret's places before and after the link's first character give a point inside
            // that character: with carets at x 40 and 48 the click goes to 44. The middle of the
            // whole link could miss it where the link wraps onto a second line.
            const QRect first = page->cursorRect(cursor);
            cursor.setPosition(fragment.position() + 1);
            const QRect next = page->cursorRect(cursor);
            return QPoint((first.x() + next.x()) / 2, first.center().y());
        }
    }
    // No such link: a point outside the viewport, which a caller can tell by its negative x.
    return QPoint(-1, -1);
}

// The file is closed, and its contents written out, when the QFile goes out of scope, so the page
// can be read as soon as this returns. A file of the same name is replaced.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A small book with no contents or index file: only its pages' titles and keywords.
void writeBareBook(const QString& folder)
{
    // The home page has one link into the book and one out of it, for the test that tells the two
    // apart.
    writeFile(QDir(folder).filePath("Q9Utility.htm"),
              "<html><head><title>Home</title><meta name=\"keywords\" content=\"start\"></head>"
              "<body><p>Start here. Read <a href=\"b.htm\">the beta page</a> or visit "
              "<a href=\"https://www.example.com/q9\">the maker</a>.</p></body></html>");
    // Here the keywords tag has its attributes the other way round, single quotes and an
    // upper-case name, and comes before the title; it must be read like the home page's. Its two
    // keywords are out of alphabetical order.
    writeFile(QDir(folder).filePath("b.htm"),
              "<html><head><meta content='gamma, alpha' name='KEYWORDS'><title>Beta Page</title></head>"
              "<body><p>Beta text.</p></body></html>");
    // The title holds an entity that has to appear decoded, as "Alpha & Co". The keyword is one
    // that b.htm has too, so the index must list it once for each page.
    writeFile(QDir(folder).filePath("a.htm"),
              "<html><head><title>Alpha &amp; Co</title><meta name=\"keywords\" content=\"gamma\"></head>"
              "<body><p>Alpha text.</p></body></html>");
    // Neither title nor keywords, and the longer file ending: the page belongs in the contents
    // under its file name and adds nothing to the index.
    writeFile(QDir(folder).filePath("c.html"), "<html><body><p>A page with no title.</p></body></html>");
}

// Stands in for the desktop's web browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The addresses in the order they came, so a test can check both what was opened and how
    // often.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, given as text, so it has to stay an invokable slot
    // that takes one QUrl; renaming it means changing the setUrlHandler call as well.
    void open(const QUrl& url) { opened << url; }
};

}

// Qt Test runs the private slots in the order they are declared, initTestCase before the first
// test and cleanup after each one. A slot ending in _data fills the table for the test of the same
// name, which then runs once per row.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Has to stay the first test: it checks that no main window exists yet, and the engines made
    // by later tests bring one up.
    void openStepMakesTheEngineWhichCreatesTheMainWindow();
    void viewerOpensWhereTheMainWindowWasWhenTheEngineWasMade();
    void viewerShowsTheHomePageUnderItsTitle();
    void contentsComeFromTheContentsFile();
    void indexEntryOpensItsPage_data();
    void indexEntryOpensItsPage();
    void contentsAndIndexAreDerivedFromThePagesWithoutTheirFiles();
    void searchFindsPagesAndHighlightsTheWords_data();
    void searchFindsPagesAndHighlightsTheWords();
    void historyFollowsLinksContentsAndButtons();
    void linksOutsideTheBookGoToTheDesktop();
    void offersNoPrinting();
    void missingHomePageIsReportedInThePage();
    void cleanup();

private:
    // An engine made as at start-up, with the main window where it stands.
    std::unique_ptr<HelpEngine> makeEngine()
    {
        // Set before the engine is made, so that the folder is already in place when the
        // constructor runs.
        Globals::appHelpFolder = bookFolder();
        return std::make_unique<HelpEngine>();
    }
    // The same, reading a small book without contents or index files.
    std::unique_ptr<HelpEngine> makeBareBookEngine(const QTemporaryDir& book)
    {
        writeBareBook(book.path());
        auto engine = makeEngine();
        // Only this engine is turned to the small book; the global folder still names the
        // program's own. The caller owns the temporary folder and must keep it for as long as the
        // engine is in use.
        engine->HelpFolder = book.path();
        return engine;
    }
    // Opens the home page of whatever folder the engine has now, so HelpFolder must be set before
    // the call. The result can be null, which callers check; the wait gives the window time to
    // appear before anything is clicked or measured, and its outcome is left to the callers' own
    // checks.
    HelpViewer* openHome(HelpEngine& engine)
    {
        engine.Run(QDir(engine.HelpFolder).filePath(engine.HomePage));
        HelpViewer* viewer = engine.viewer();
        if (viewer)
            (void)QTest::qWaitForWindowExposed(viewer);
        return viewer;
    }
};

void TestHelpViewer::initTestCase()
{
    // The agreement was accepted in an earlier run.
    QVERIFY(TestStartup::writeSettings());
}

void TestHelpViewer::openStepMakesTheEngineWhichCreatesTheMainWindow()
{
    QVERIFY(!Window1::existing());
    QVERIFY(!App::instance()->helpEngine());
    // Emptied so that the folder found after Event_Open can only have been set by that call.
    Globals::appHelpFolder.clear();

    App::instance()->Event_Open();

    // The help folder was set first, and the engine's set-up brought up the main window.
    Window1* main = Window1::existing();
    QVERIFY(main);
    QVERIFY(!main->mStartup);
    HelpEngine* engine = App::instance()->helpEngine();
    QVERIFY(engine);
    QCOMPARE(Globals::appHelpFolder, bookFolder());
    QCOMPARE(engine->HelpFolder, bookFolder());
    // The viewer's place is fixed here, 80 pixels right of and below the main window's content
    // area, before there is any viewer.
    QCOMPARE(engine->ViewerLeft, main->geometry().left() + 80);
    QCOMPARE(engine->ViewerTop, main->geometry().top() + 80);
    QCOMPARE(engine->ScriptObject, App::instance());
    // Start-up opens no help.
    QVERIFY(!engine->viewer());
}

void TestHelpViewer::viewerOpensWhereTheMainWindowWasWhenTheEngineWasMade()
{
    Window1* main = Window1::instance();
    // Moves the window and keeps its size.
    main->setGeometry(QRect(QPoint(100, 50), main->size()));
    // A window manager may carry out a move later. The engine takes the main window's position
    // when it is made, so the move must have arrived before the next line.
    QTRY_COMPARE(main->geometry().topLeft(), QPoint(100, 50));
    auto engine = makeEngine();

    // Moved again after the engine was made, to tell the two positions apart: a viewer placed by
    // the main window's present position would open at 380, 300.
    main->setGeometry(QRect(QPoint(300, 220), main->size()));
    QTRY_COMPARE(main->geometry().topLeft(), QPoint(300, 220));
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    // The place from when the engine was made: 100 + 80 = 180 across and 50 + 80 = 130 down, at
    // 800 x 400.
    QCOMPARE(viewer->geometry(), QRect(180, 130, 800, 400));
    // And stays there once placed by its own frame.
    QTRY_VERIFY(!WindowPlacement::AwaitsFrame(viewer));
    QCOMPARE(viewer->geometry(), QRect(180, 130, 800, 400));

    // Another page goes to the open viewer, which stays where it is.
    viewer->setGeometry(20, 30, 640, 360);
    engine->Run(QDir(engine->HelpFolder).filePath("port.htm"));
    // The same object as before, so the second page did not make a second viewer.
    QCOMPARE(engine->viewer(), viewer);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "port.htm"));
    QCOMPARE(viewer->geometry(), QRect(20, 30, 640, 360));

    // Closed and opened again, it is back at the engine's place.
    viewer->close();
    // The engine lets go of a closed viewer, though not necessarily at once. From here on the old
    // pointer must not be used; the next line replaces it.
    QTRY_VERIFY(!engine->viewer());
    viewer = openHome(*engine);
    QVERIFY(viewer);
    QCOMPARE(viewer->geometry(), QRect(180, 130, 800, 400));
}

void TestHelpViewer::viewerShowsTheHomePageUnderItsTitle()
{
    auto engine = makeEngine();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    // The window's title and the page's own title, checked two lines below, are different texts:
    // the window does not take over the page's.
    QCOMPARE(viewer->windowTitle(), QString("Q9 Utility Help"));
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "Q9Utility.htm"));
    QCOMPARE(viewer->pageView()->documentTitle(), QString("Vantrell Q9 Utility Help"));
    QVERIFY(viewer->pageView()->toPlainText().contains("The main window has five pages"));
    // Arial where it is installed, Helvetica otherwise, at 11 pixels.
    const QFont pageFont = viewer->pageView()->font();
    // families() gives the names asked for, not the font that was found, so this holds on a
    // machine without Arial too.
    QCOMPARE(pageFont.families(), QStringList({"Arial", "Helvetica"}));
    QCOMPARE(pageFont.pixelSize(), 11);
}

void TestHelpViewer::contentsComeFromTheContentsFile()
{
    auto engine = makeEngine();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    QTreeWidget* tree = viewer->contents();
    QCOMPARE(topLevelTexts(tree), QStringList({"Vantrell Q9 Utility", "The Main Window", "Tasks", "Menus"}));
    // The shown page is marked in the contents.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));

    QTreeWidgetItem* home = tree->topLevelItem(0);
    QTreeWidgetItem* mainWindow = tree->topLevelItem(1);
    QTreeWidgetItem* firmware = contentsEntry(tree, "Firmware page");
    QVERIFY(firmware);
    QCOMPARE(firmware->parent(), mainWindow);
    QCOMPARE(firmware->childCount(), 4);
    QCOMPARE(firmware->child(0)->text(0), QString("Folder Location"));

    // An entry without children shows a page, one with children a closed book, which opens and
    // closes with its branch. The picture is compared right after setExpanded, with no wait, so it
    // has to change within that call.
    QCOMPARE(iconPicture(home), premultiplied(Pictures::docwhite()));
    QCOMPARE(iconPicture(mainWindow), premultiplied(Pictures::bookblue()));
    mainWindow->setExpanded(true);
    QCOMPARE(iconPicture(mainWindow), premultiplied(Pictures::bookblueopen()));
    mainWindow->setExpanded(false);
    QCOMPARE(iconPicture(mainWindow), premultiplied(Pictures::bookblue()));

    showTab(viewer, "Contents");
    clickContentsEntry(tree, contentsEntry(tree, "Capture Image page"));
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "capture.htm"));
    QVERIFY(viewer->pageView()->toPlainText().contains("Bitmap copied to"));

    // An entry may lead to a place within a page.
    clickContentsEntry(tree, contentsEntry(tree, "Folder Location"));
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "firmware.htm#folder"));
    // The marked entry is the one for the place within the page, not its parent for the page as a
    // whole.
    QCOMPARE(tree->currentItem(), contentsEntry(tree, "Folder Location"));
}

void TestHelpViewer::indexEntryOpensItsPage_data()
{
    // What is typed into the filter, the entry that must then be current, and the page that Return
    // opens.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("macro") << "macro" << "macros" << "tester.htm#macros";
    QTest::newRow("Q9Config, letter case ignored") << "q9config" << "Q9Config" << "configuration.htm";
    // A keyword that leads to two pages has one entry for each, with the page's title in brackets;
    // the first of them becomes current.
    QTest::newRow("one keyword, two pages") << "release" << "release notes (The Firmware Page)"
                                            << "firmware.htm#newfiles";
    QTest::newRow("inside a keyword") << "serial" << "serial port" << "port.htm";
}

void TestHelpViewer::indexEntryOpensItsPage()
{
    QFETCH(QString, typed);
    QFETCH(QString, entry);
    QFETCH(QString, page);
    auto engine = makeEngine();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    // The index is already filled before its tab is first shown.
    QVERIFY(texts(viewer->index()).contains("Test Communications"));

    showTab(viewer, "Index");
    QTest::keyClicks(viewer->indexFilter(), typed);
    const QStringList shown = texts(viewer->index(), true);
    QVERIFY(!shown.isEmpty());
    // No visible row may lack the typed text; letter case does not count, so "q9config" keeps
    // "Q9Config".
    for (const QString& text : shown)
        QVERIFY2(text.contains(typed, Qt::CaseInsensitive), qPrintable(text));
    // Typing alone must make an entry current, as nothing is clicked here, and Return then opens
    // that entry.
    QVERIFY(viewer->index()->currentItem());
    QCOMPARE(viewer->index()->currentItem()->text(), entry);

    QTest::keyClick(viewer->indexFilter(), Qt::Key_Return);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), page));
}

void TestHelpViewer::contentsAndIndexAreDerivedFromThePagesWithoutTheirFiles()
{
    // Declared before the engine, so that it is destroyed after it and the pages stay on disk
    // while the engine lives.
    QTemporaryDir book;
    auto engine = makeBareBookEngine(book);
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);

    // Pages by title, the home page first; a page without a title by its file name.
    QTreeWidget* tree = viewer->contents();
    // After the home page the order is by title: Alpha & Co is a.htm, Beta Page is b.htm, and
    // c.html stands under its file name.
    QCOMPARE(topLevelTexts(tree), QStringList({"Home", "Alpha & Co", "Beta Page", "c.html"}));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QCOMPARE(tree->topLevelItem(i)->childCount(), 0);
        QCOMPARE(iconPicture(tree->topLevelItem(i)), premultiplied(Pictures::docwhite()));
    }
    clickContentsEntry(tree, tree->topLevelItem(2));
    QCOMPARE(viewer->currentPage(), bookPage(book.path(), "b.htm"));

    // "gamma, alpha" is split at the comma and sorted. Only b.htm has alpha, so it stands alone;
    // both a.htm and b.htm have gamma, so each of its entries names its page.
    QCOMPARE(texts(viewer->index()), QStringList({"alpha", "gamma (Alpha & Co)", "gamma (Beta Page)", "start"}));
    showTab(viewer, "Index");
    QTest::keyClicks(viewer->indexFilter(), "gamma");
    QTest::keyClick(viewer->indexFilter(), Qt::Key_Return);
    // Two entries pass the filter, and Return takes the first, gamma (Alpha & Co), which is a.htm.
    QCOMPARE(viewer->currentPage(), bookPage(book.path(), "a.htm"));
}

void TestHelpViewer::searchFindsPagesAndHighlightsTheWords_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("pages");   // best first
    QTest::newRow("one page") << "clipboard" << QStringList({"capture.htm"});
    QTest::newRow("letter case ignored") << "crc-32" << QStringList({"configuration.htm"});
    QTest::newRow("most hits first") << "macro" << QStringList({"tester.htm", "Q9Utility.htm"});
    QTest::newRow("every word on the page") << "boot loader" << QStringList({"loading.htm", "port.htm"});
    // Each word is found when searched alone, clipboard in capture.htm and macro in tester.htm and
    // Q9Utility.htm, but no page is in both lists, so nothing is left.
    QTest::newRow("no page holds both") << "clipboard macro" << QStringList();
}

void TestHelpViewer::searchFindsPagesAndHighlightsTheWords()
{
    QFETCH(QString, words);
    QFETCH(QStringList, pages);
    auto engine = makeEngine();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);

    showTab(viewer, "Search");
    QTest::keyClicks(viewer->searchField(), words);
    QTest::keyClick(viewer->searchField(), Qt::Key_Return);

    QStringList found;
    for (int row = 0; row < viewer->searchResults()->count(); ++row) {
        // A result row keeps its page's file name in the user data. A row without one, such as the
        // message that nothing was found, is no result and is not counted.
        const QString page = viewer->searchResults()->item(row)->data(Qt::UserRole).toString();
        if (!page.isEmpty())
            found << page;
    }
    QCOMPARE(found, pages);
    if (pages.isEmpty()) {
        // The message is the list's only row, and the search leaves the home page in place with
        // nothing marked.
        QCOMPARE(texts(viewer->searchResults()), QStringList({"No page holds these words."}));
        QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "Q9Utility.htm"));
        QVERIFY(viewer->pageView()->extraSelections().isEmpty());
        return;
    }

    // The best page is shown with every place of every word marked.
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), pages.first()));
    const QStringList wordList = words.split(' ');
    const QString text = viewer->pageView()->toPlainText();
    // The expected number of marks is counted from the page's plain text, word by word: a page
    // with 3 times "boot" and 2 times "loader" needs 5. This adds up only while no search word
    // contains another.
    qsizetype places = 0;
    for (const QString& word : wordList)
        places += text.count(word, Qt::CaseInsensitive);
    const QList<QTextEdit::ExtraSelection> marks = viewer->pageView()->extraSelections();
    QCOMPARE(marks.size(), places);
    for (const QTextEdit::ExtraSelection& mark : marks) {
        // The list is searched for the whole selected text, so a mark that takes in a letter too
        // many or too few fails.
        QVERIFY2(wordList.contains(mark.cursor.selectedText(), Qt::CaseInsensitive),
                 qPrintable(mark.cursor.selectedText()));
        QVERIFY(mark.format.hasProperty(QTextFormat::BackgroundBrush));
    }

    // Another result is shown marked as well; a page reached otherwise is not.
    if (viewer->searchResults()->count() > 1) {
        // Reached only by rows with two or more results; the click must show the second page in
        // the order given.
        QListWidgetItem* second = viewer->searchResults()->item(1);
        QTest::mouseClick(viewer->searchResults()->viewport(), Qt::LeftButton, {},
                          viewer->searchResults()->visualItemRect(second).center());
        QCOMPARE(viewer->currentPage().fileName(), pages.at(1));
        QVERIFY(!viewer->pageView()->extraSelections().isEmpty());
    }
    // The same viewer now goes to a page by way of the contents, and the marks from the search
    // must be gone.
    showTab(viewer, "Contents");
    clickContentsEntry(viewer->contents(), contentsEntry(viewer->contents(), "Menus"));
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "menus.htm"));
    QVERIFY(viewer->pageView()->extraSelections().isEmpty());
}

void TestHelpViewer::historyFollowsLinksContentsAndButtons()
{
    auto engine = makeEngine();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    // The home page is where the history starts, so there is nowhere to go in either direction.
    QVERIFY(!viewer->backButton()->isEnabled());
    QVERIFY(!viewer->forwardButton()->isEnabled());

    const QPoint link = linkPosition(viewer->pageView(), "firmware.htm");
    // Negative where the home page has no such link; the click would then land outside the page.
    QVERIFY(link.x() >= 0);
    QTest::mouseClick(viewer->pageView()->viewport(), Qt::LeftButton, {}, link);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "firmware.htm"));
    QVERIFY(viewer->backButton()->isEnabled());
    QVERIFY(!viewer->forwardButton()->isEnabled());

    // A page chosen in the contents joins the same history as a followed link, which now reads
    // home, firmware, capture.
    clickContentsEntry(viewer->contents(), contentsEntry(viewer->contents(), "Capture Image page"));
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "capture.htm"));

    QTest::mouseClick(viewer->backButton(), Qt::LeftButton);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "firmware.htm"));
    QTest::mouseClick(viewer->backButton(), Qt::LeftButton);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "Q9Utility.htm"));
    // Two steps back reach the start: Back goes grey, while the two pages left behind can still be
    // reached with Forward.
    QVERIFY(!viewer->backButton()->isEnabled());
    QVERIFY(viewer->forwardButton()->isEnabled());
    QTest::mouseClick(viewer->forwardButton(), Qt::LeftButton);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "firmware.htm"));
    QTest::mouseClick(viewer->forwardButton(), Qt::LeftButton);
    QCOMPARE(viewer->currentPage(), bookPage(bookFolder(), "capture.htm"));
    QVERIFY(!viewer->forwardButton()->isEnabled());
}

void TestHelpViewer::linksOutsideTheBookGoToTheDesktop()
{
    QTemporaryDir book;
    auto engine = makeBareBookEngine(book);
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    UrlCatcher browser;
    // From here on https addresses go to the catcher, so that no real browser starts during the
    // test.
    QDesktopServices::setUrlHandler("https", &browser, "open");

    QTest::mouseClick(viewer->pageView()->viewport(), Qt::LeftButton, {},
                      linkPosition(viewer->pageView(), "https://www.example.com/q9"));
    // Taken out before the checks, because a failed check returns at once and the catcher is a
    // local object that goes with it.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(browser.opened, QList<QUrl>({QUrl("https://www.example.com/q9")}));
    // A link that leaves the book changes neither the shown page nor the history, so Back stays
    // disabled.
    QCOMPARE(viewer->currentPage(), bookPage(book.path(), "Q9Utility.htm"));
    QVERIFY(!viewer->backButton()->isEnabled());

    // A page of the book stays in the viewer.
    QTest::mouseClick(viewer->pageView()->viewport(), Qt::LeftButton, {}, linkPosition(viewer->pageView(), "b.htm"));
    QCOMPARE(viewer->currentPage(), bookPage(book.path(), "b.htm"));
    QCOMPARE(browser.opened.size(), 1);
}

void TestHelpViewer::offersNoPrinting()
{
    auto engine = makeEngine();
    QVERIFY(!engine->ShowPrintButton);
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    // findChildren goes through all levels below the viewer, so buttons inside the tabs are
    // covered as well.
    for (const QAbstractButton* button : viewer->findChildren<QAbstractButton*>())
        QVERIFY2(!button->text().contains("Print", Qt::CaseInsensitive), qPrintable(button->text()));
    for (const QAction* action : viewer->findChildren<QAction*>())
        QVERIFY2(!action->text().contains("Print", Qt::CaseInsensitive), qPrintable(action->text()));
}

void TestHelpViewer::missingHomePageIsReportedInThePage()
{
    QTemporaryDir emptyFolder;
    auto engine = makeEngine();
    // The engine is made with the real book and only then turned to the empty folder, so the home
    // page's path names a file that does not exist.
    engine->HelpFolder = emptyFolder.path();
    HelpViewer* viewer = openHome(*engine);
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QString("Q9 Utility Help"));
    QVERIFY(viewer->pageView()->toPlainText().contains("Q9Utility.htm is not in the help folder"));
    // With no contents file and no pages to derive entries from, the tree is empty.
    QCOMPARE(viewer->contents()->topLevelItemCount(), 0);
}

void TestHelpViewer::cleanup()
{
    // Runs after every test, whichever way it ended, so no handler is carried over into the next
    // one.
    QDesktopServices::unsetUrlHandler("https");
}

int main(int argc, char** argv)
{
    // The viewer's set place, 800 pixels wide right of the main window, fits
    // a desktop's screen; the offscreen default of 800 x 800 would move it.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" Q9_OFFSCREEN_DESKTOP);
    // The platform is chosen while the application object is made, so the variable has to be
    // changed before this line.
    App app(argc, argv);
    // The tests close windows and open others afterwards; closing the last one must not end the
    // application in between.
    QApplication::setQuitOnLastWindowClosed(false);
    TestHelpViewer test;
    // The number of failed tests becomes the exit code, 0 when all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_helpviewer.moc"
