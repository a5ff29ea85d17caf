/*
 * Checks that the program's four logs answer a right click, a plain left click and the editing
 * keys alike, apart from where the insertion point ends up after a removal. Each data function
 * crosses kLogs with its cases; the matching test calls show() to bring a log to the front and
 * fill() to set its text and selection, sends the click or key, then compares what the log holds.
 * init() puts a known text on the clipboard before each row. cleanup() closes the load and
 * progress windows and waits until they are gone, so no row inherits a window from the row before.
 */
#include "ModalDriver.h"
#include "TestStartup.h"
#include "WindowClick.h"

#include "app/Globals.h"
#include "config/ProgressWin.h"
#include "loaders/LoadWindow.h"
#include "platform/TabPanel.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextEdit>

namespace {

// The program's read-only logs, which all offer the same editing: the
// activity log, the load window's log, the progress window's log and the
// command tester's terminal.
enum class Log { Activity, Load, Progress, Terminal };

constexpr int kFirmwarePage = 1;
constexpr int kTesterPage = 3;

// Positions are counted in characters: the time and its blank take 0 to 8, "one" takes 9 to 11,
// the line end is 12 and the second line starts at 13, 26 characters in all. A change here shifts
// kOneFrom, kOneTo and kLineTo and the remaining texts spelled out in both data functions.
const QString kText = QStringLiteral("10:00:00 one\n10:00:01 two\n");
// Matches no piece that the rows cut or copy out of kText, so finding it on the clipboard
// afterwards shows that nothing was put there.
const QString kUntouched = QStringLiteral("untouched");
// "one" in the first line; the first line with its line end.
constexpr int kOneFrom = 9, kOneTo = 12;
constexpr int kLineTo = 13;
// Negative because 0 is a real start, used by the rows that take the whole first line.
constexpr int kNothing = -1;

const QList<QPair<Log, const char*>> kLogs{
    {Log::Activity, "activity log"},
    {Log::Load, "load window log"},
    {Log::Progress, "progress window log"},
    {Log::Terminal, "terminal"},
};

// Brings the log's window, or its page, to the front.
QTextEdit* show(Log log)
{
    Window1* main = Window1::instance();
    switch (log) {
    case Log::Activity:
        main->TabPanel1->setValue(kFirmwarePage);
        return main->StatusField;
    case Log::Terminal:
        main->TabPanel1->setValue(kTesterPage);
        return main->TesterTermField;
    case Log::Load: {
        LoadWindow* window = LoadWindow::instance();
        // No load starts: the test writes the log itself.
        window->Timer1->stop();
        window->show();
        return window->ActivityLog;
    }
    case Log::Progress:
        return ProgressWin::instance()->ActivityLog;
    }
    // Reached only by a value outside the enumerators. The tests use the returned pointer without
    // a check, so a new log needs its own case above.
    return nullptr;
}

// The terminal keeps its insertion point where a removal leaves it; the
// other logs move it to the end on every change.
bool caretGoesToTheEnd(Log log) { return log != Log::Terminal; }

// The log holds kText, with [from, to) selected, or the insertion point at
// the end when from is kNothing.
void fill(QTextEdit* area, int from, int to)
{
    // The text goes in before the cursor is placed, since setPosition() refuses a position beyond
    // the end of the document.
    area->setPlainText(kText);
    QTextCursor cursor(area->document());
    cursor.setPosition(from == kNothing ? int(kText.size()) : from);
    if (from != kNothing)
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    // The cursor built here is separate from the one the widget shows, so the selection takes
    // effect only when it is handed over.
    area->setTextCursor(cursor);
}

// QTextCursor::selectedText() gives a line end as U+2029, not as a newline. Turning it back lets
// the rows spell a selection across lines as "one\n10:00:01".
QString selectedText(const QTextEdit* area)
{
    return area->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

}

// Lets Log be the type of a test data column. The macro has to stand outside any namespace and
// before the first addColumn<Log>.
Q_DECLARE_METATYPE(Log)

class TestLogEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void contextMenuActsOnTheSelection_data();
    void contextMenuActsOnTheSelection();
    void plainClickIsLeftToTheLog_data();
    void plainClickIsLeftToTheLog();
    void shortcutKeys_data();
    void shortcutKeys();
};

void TestLogEditing::initTestCase()
{
    // When this check fails, QtTest skips the test functions, so none of them runs on a half
    // prepared program.
    QVERIFY(TestStartup::prepare());
    Window1::instance()->show();
}

void TestLogEditing::init()
{
    Globals::m_Verbose = false;
    QApplication::clipboard()->setText(kUntouched);
}

void TestLogEditing::cleanup()
{
    // existing() is asked rather than instance(), since most rows never open this window and
    // closing must not bring one up.
    if (LoadWindow* window = LoadWindow::existing())
        window->close();
    if (ProgressWin* window = ProgressWin::existing())
        window->close();
    // The windows may go away only after close() has returned, so this keeps the event loop
    // running until both are gone.
    QTRY_VERIFY(!LoadWindow::existing() && !ProgressWin::existing());
    Globals::m_loadingfirmware = false;
}

void TestLogEditing::contextMenuActsOnTheSelection_data()
{
    QTest::addColumn<Log>("log");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("clipboard");
    const QStringList enabled{"Copy+", "Cut+", "Delete+"};
    const QStringList disabled{"Copy-", "Cut-", "Delete-"};
    const QString withoutOne = QStringLiteral("10:00:00 \n10:00:01 two\n");
    const QString secondLine = QStringLiteral("10:00:01 two\n");
    for (const auto& [log, name] : kLogs) {
        // "Cut" is chosen although it is offered disabled, so the row also shows that picking a
        // disabled item changes neither text nor clipboard.
        QTest::addRow("%s: nothing selected, all disabled", name)
            << log << kNothing << 0 << "Cut" << disabled << kText << kUntouched;
        QTest::addRow("%s: Copy", name) << log << kOneFrom << kOneTo << "Copy" << enabled << kText << "one";
        QTest::addRow("%s: Cut", name) << log << kOneFrom << kOneTo << "Cut" << enabled << withoutOne << "one";
        QTest::addRow("%s: Delete", name) << log << kOneFrom << kOneTo << "Delete" << enabled << withoutOne
                                          << kUntouched;
        QTest::addRow("%s: dismissed", name) << log << kOneFrom << kOneTo << "" << enabled << kText << kUntouched;
        // Selects 0 to 13, line end included, so the second line moves up and no empty line stays
        // behind.
        QTest::addRow("%s: Cut a line with its line end", name)
            << log << 0 << kLineTo << "Cut" << enabled << secondLine << "10:00:00 one\n";
        QTest::addRow("%s: Delete a line with its line end", name)
            << log << 0 << kLineTo << "Delete" << enabled << secondLine << kUntouched;
    }
}

void TestLogEditing::contextMenuActsOnTheSelection()
{
    QFETCH(Log, log);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, choose);
    QFETCH(QStringList, offered);
    QFETCH(QString, remaining);
    QFETCH(QString, clipboard);
    QTextEdit* area = show(log);
    fill(area, from, to);

    // Made before the click so that it is in place when the menu opens; it picks the item named by
    // the row and keeps the captions offered, marked + or - for enabled or disabled.
    MenuRecorder menus(choose);
    clickThroughWindow(area->viewport(), Qt::RightButton, QPoint(10, 10));

    // The log's own menu, and no standard menu after it: the click is consumed.
    QCOMPARE(menus.menus(), QList<QStringList>{offered});
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(area->toPlainText(), remaining);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    // Checked only where the row removed something. Cutting "one" leaves 23 characters, so the
    // insertion point must be at 23; cutting the whole first line leaves 13.
    if (remaining != kText && caretGoesToTheEnd(log))
        QCOMPARE(area->textCursor().position(), int(remaining.size()));
}

void TestLogEditing::plainClickIsLeftToTheLog_data()
{
    QTest::addColumn<Log>("log");
    for (const auto& [log, name] : kLogs)
        QTest::addRow("%s", name) << log;
}

void TestLogEditing::plainClickIsLeftToTheLog()
{
    QFETCH(Log, log);
    QTextEdit* area = show(log);
    fill(area, kOneFrom, kOneTo);
    // Would choose "Copy" if a menu opened; the empty list expected below shows that none did.
    MenuRecorder menus("Copy");
    // Near the start of the first line: the text area places its insertion point there.
    clickThroughWindow(area->viewport(), Qt::LeftButton, QPoint(2, 5));
    // fill() selected "one", so a lost selection proves that the click reached the text area.
    QVERIFY(!area->textCursor().hasSelection());
    // Any position from 0 to 8 passes, which keeps the check independent of the font's exact
    // width.
    QVERIFY2(area->textCursor().position() < kOneFrom, qPrintable(QString::number(area->textCursor().position())));
    QCOMPARE(menus.menus(), QList<QStringList>());
    QCOMPARE(area->toPlainText(), kText);
}

void TestLogEditing::shortcutKeys_data()
{
    QTest::addColumn<Log>("log");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Default constructed flags are empty, which means no modifier key.
    const Qt::KeyboardModifiers none;
    const QString withoutOne = QStringLiteral("10:00:00 \n10:00:01 two\n");
    // Eleven cases for each of the four logs give 44 rows.
    for (const auto& [log, name] : kLogs) {
        QTest::addRow("%s: Ctrl+A without selection", name)
            << log << kNothing << 0 << int(Qt::Key_A) << ctrl << kText << kText << kUntouched;
        QTest::addRow("%s: Ctrl+A with selection", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_A) << ctrl << kText << kText << kUntouched;
        QTest::addRow("%s: Ctrl+C without selection", name)
            << log << kNothing << 0 << int(Qt::Key_C) << ctrl << kText << "" << kUntouched;
        QTest::addRow("%s: Ctrl+C copies", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_C) << ctrl << kText << "one" << "one";
        // kLineTo + 8 is 21, just behind the time of the second line, so the selection runs from
        // "one" over the line end to "10:00:01".
        QTest::addRow("%s: Ctrl+C copies across a line end", name)
            << log << kOneFrom << kLineTo + 8 << int(Qt::Key_C) << ctrl << kText << "one\n10:00:01" << "one\n10:00:01";
        QTest::addRow("%s: Ctrl+Shift+C acts as Ctrl+C", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_C) << ctrlShift << kText << "one" << "one";
        QTest::addRow("%s: Ctrl+X without selection", name)
            << log << kNothing << 0 << int(Qt::Key_X) << ctrl << kText << "" << kUntouched;
        QTest::addRow("%s: Ctrl+X cuts", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_X) << ctrl << withoutOne << "" << "one";
        QTest::addRow("%s: Ctrl+X cuts a line with its line end", name)
            << log << 0 << kLineTo << int(Qt::Key_X) << ctrl << "10:00:01 two\n" << "" << "10:00:00 one\n";
        QTest::addRow("%s: X alone types nothing", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_X) << none << kText << "one" << kUntouched;
        // The clipboard holds kUntouched at this point, so a paste would replace "one" with it and
        // show up in the remaining text.
        QTest::addRow("%s: Ctrl+V pastes nothing", name)
            << log << kOneFrom << kOneTo << int(Qt::Key_V) << ctrl << kText << "one" << kUntouched;
    }
}

void TestLogEditing::shortcutKeys()
{
    QFETCH(Log, log);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QString, remaining);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);
    QTextEdit* area = show(log);
    fill(area, from, to);
    area->setFocus();
    QTest::keyClick(area, Qt::Key(key), mods);
    QCOMPARE(area->toPlainText(), remaining);
    QCOMPARE(selectedText(area), selected);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

QTEST_MAIN(TestLogEditing)
#include "tst_logediting.moc"
