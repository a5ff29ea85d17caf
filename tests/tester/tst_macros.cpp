/*
 * Drives the fifteen macro buttons of the main window and the macro editor, with each test on a
 * freshly simulated Q9. Before a test, known labels and commands go into the window's two macro
 * lists and onto the buttons, so a later comparison shows what a click, a save or a cancelled edit
 * changed. Tests of opening, saving and leaving press the window's edit button and work the modal
 * editor from a ModalDriver callback, which has to be in place before the click. Tests of single
 * fields show the editor without waiting and use it directly. The last test closes the main window
 * and reads the macros back through a new one.
 */
#include "TesterFixture.h"
#include "WindowClick.h"

#include "tester/CommandMacroWin.h"
#include "ui/main/MenuBar1.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>

using TesterFixture::w;

namespace {
constexpr int kTesterPage = 3;
// Loops run to this count and index the lists directly, so a list of labels or commands needs at
// least this many entries.
constexpr int kRows = 15;
// The foreground expected on text the window has sent, as it stands in the terminal.
const QColor kEchoColour(8, 0, 8);

QTextEdit* terminal() { return w()->TesterTermField; }

// Reads the buttons themselves, not the window's lists, so that a save which reached only one of
// the two is noticed.
QStringList captions()
{
    QStringList texts;
    for (int i = 0; i < kRows; ++i)
        texts << w()->CommandMacroButton(i)->text();
    return texts;
}

QByteArray settingsFile()
{
    QFile file(TestStartup::settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Sets the macros as if the user had saved them: captions too.
void setMacros(const QStringList& labels, const QStringList& commands)
{
    // Lists and buttons are separate copies of the labels; setting only one would leave captions()
    // and the lists disagreeing before the test begins.
    w()->mCommandMacroButtonText = labels;
    w()->mCommandMacroCommandText = commands;
    for (int i = 0; i < kRows; ++i)
        w()->CommandMacroButton(i)->setText(labels[i]);
}

// Entry i carries the number i + 1: "#C%1;" gives "#C1;" at index 0 and "#C15;" at index 14.
QStringList numbered(const QString& pattern)
{
    QStringList texts;
    for (int i = 0; i < kRows; ++i)
        texts << pattern.arg(i + 1);
    return texts;
}

// Replaces whatever text the clipboard held, so that reading it as text gives an empty string
// afterwards.
void putPictureOnClipboard()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
}

// An editor shown without waiting, for the tests of its fields.
CommandMacroWin* openEditor()
{
    // show() returns at once, unlike the modal opening by the button, so the test goes on in a
    // straight line; cleanup() closes the editor.
    CommandMacroWin* editor = CommandMacroWin::instance();
    editor->show();
    editor->activateWindow();
    return editor;
}
}

// The 15 macro buttons and the macro editor.
class TestMacros : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void macroSendsItsTextInOneWrite_data();
    void macroSendsItsTextInOneWrite();
    void answerContinuesOnTheMacroLine();
    void defaultMacrosReadMacroAndSendNothing();

    void editorOpensOverTheMainWindowWithTheMacros();
    void saveWritesAllRowsToButtonsAndArrays();
    void leavingWithoutSaveChangesNothing_data();
    void leavingWithoutSaveChangesNothing();
    void tabGoesRowByRowThenToTheButtons();
    void commandFieldShortcuts_data();
    void commandFieldShortcuts();
    void commandFieldContextMenu_data();
    void commandFieldContextMenu();
    void labelFieldHasNoMenuOfTheEditor();
    // Closes the main window, so it stays last: Qt Test runs the slots in the order they are
    // declared.
    void savedMacrosReachTheSettingsFileAtClose();

private:
    // Replaced by init() for each test. The window's port is open on this device's line, so the
    // port is closed before the device is destroyed.
    std::unique_ptr<q9sim::Q9Simulator> m_sim;
};

void TestMacros::initTestCase()
{
    QVERIFY(TestStartup::prepare());
    w()->show();
    QVERIFY(!w()->mStartup);
    // Brings both lists to full length, since the tests assign to single entries by index.
    w()->FillMissingMacros();
    QCOMPARE(w()->mCommandMacroButtonText.size(), kRows);
    QCOMPARE(w()->mCommandMacroCommandText.size(), kRows);
}

void TestMacros::init()
{
    QVERIFY(TesterFixture::connect(m_sim));
    TesterFixture::showPage(kTesterPage);
    // The tests compare the terminal's whole text, so nothing may remain from the test before.
    terminal()->clear();
    setMacros(numbered("Label %1"), numbered("#C%1;"));
    // The tables of the field tests count on this text: "clip" is what a paste inserts, and what
    // stays when nothing was copied.
    QApplication::clipboard()->setText("clip");
}

void TestMacros::cleanup()
{
    if (CommandMacroWin* editor = CommandMacroWin::existing())
        editor->close();
    // The editor may go only on a later turn of the event loop; the next test must not find the
    // old one with its edited fields.
    QTRY_VERIFY(!CommandMacroWin::existing());
    TesterFixture::disconnect(m_sim);
}

void TestMacros::macroSendsItsTextInOneWrite_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("command");
    QTest::newRow("index 7 sends the eighth entry, two queries at once") << 7 << "#RVM;#RVS;";
    QTest::newRow("index 5, created after 8, 7 and 6") << 5 << "#RVF00;";
    QTest::newRow("blanks are kept") << 0 << "  #RVM;  ";
    QTest::newRow("nothing is added") << 14 << "no semicolon";
    QTest::newRow("empty command") << 3 << "";
}

void TestMacros::macroSendsItsTextInOneWrite()
{
    QFETCH(int, index);
    QFETCH(QString, command);
    // An answer would be added to the terminal and upset the comparison of its whole text below.
    m_sim->setSilent(true);
    w()->mCommandMacroCommandText[index] = command;
    // The Qt port inside the window's own port object; its bytesWritten signal shows in how many
    // pieces the text went out.
    auto* port = w()->Serial1->findChild<QSerialPort*>();
    QVERIFY(port);
    QSignalSpy writes(port, &QSerialPort::bytesWritten);

    QTest::mouseClick(w()->CommandMacroButton(index), Qt::LeftButton);

    QCOMPARE(TesterFixture::heard(*m_sim), command.toUtf8());
    QCOMPARE(writes.size(), command.isEmpty() ? 0 : 1);
    // The signal carries a count of bytes. It can be compared with the number of characters
    // because the commands in the table are plain ASCII.
    if (!command.isEmpty())
        QCOMPARE(writes.first().first().toLongLong(), qint64(command.size()));
    // The line end comes even with an empty command. For "#RVF00;" the terminal holds eight
    // characters: the line end at position 0 and the command at 1 to 7, which is why the colour
    // check starts at 1.
    QCOMPARE(terminal()->toPlainText(), "\n" + command);
    // The command is coloured, the line end before it is not part of that.
    for (int i = 1; i <= command.size(); ++i)
        QCOMPARE(TesterFixture::colourAt(terminal(), i), kEchoColour);
}

void TestMacros::answerContinuesOnTheMacroLine()
{
    w()->mCommandMacroCommandText[2] = "#RVM;#RVS;";
    QTest::mouseClick(w()->CommandMacroButton(2), Qt::LeftButton);
    // Both answers follow the echoed command without a line end between them; the only one is that
    // written before the macro.
    QTRY_COMPARE(terminal()->toPlainText(), QString("\n#RVM;#RVS;#RVM01.36;#RVS01.05;"));
    // A macro does not pass through the input field, so nothing is left there.
    QVERIFY(w()->TesterField->text().isEmpty());
}

void TestMacros::defaultMacrosReadMacroAndSendNothing()
{
    m_sim->setSilent(true);
    w()->mCommandMacroButtonText.clear();
    w()->mCommandMacroCommandText.clear();
    // Starting from empty lists, this has to supply every entry: the labels "Macro 1" to "Macro
    // 15" and as many empty commands.
    w()->FillMissingMacros();
    QCOMPARE(w()->mCommandMacroButtonText, numbered("Macro %1"));
    QCOMPARE(w()->mCommandMacroCommandText, QStringList(kRows, QString()));
    QTest::mouseClick(w()->CommandMacroButton(9), Qt::LeftButton);
    QCOMPARE(TesterFixture::heard(*m_sim), QByteArray());
    // Nothing went to the device, yet the click still began a new line in the terminal.
    QCOMPARE(terminal()->toPlainText(), QString("\n"));
}

void TestMacros::editorOpensOverTheMainWindowWithTheMacros()
{
    // A position of its own, so that the editor's place is shown to follow the main window.
    w()->move(137, 90);
    QStringList labels, commands;
    QRect placed;
    QString title, selected;
    bool hasBar = false;
    // Set up before the click, because the click returns only once the editor has closed. The
    // callback just collects values, which are compared afterwards.
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* widget) {
        auto* editor = qobject_cast<CommandMacroWin*>(widget);
        QVERIFY(editor);
        for (int i = 0; i < kRows; ++i) {
            labels << editor->MacroField(i)->text();
            commands << editor->MacroCommand(i)->text();
        }
        placed = editor->geometry();
        title = editor->windowTitle();
        selected = editor->MacroField(0)->selectedText();
        // There is a single menu bar, shared by the windows; while the editor is open it belongs
        // to the editor.
        hasBar = MenuBar1::instance()->parent() == editor;
        editor->PushButton2->click();
    });
    QTest::mouseClick(w()->EditMacrosButton, Qt::LeftButton);
    QVERIFY(driver.acted());

    QCOMPARE(labels, numbered("Label %1"));
    QCOMPARE(commands, numbered("#C%1;"));
    QCOMPARE(title, QString("Edit Macros"));
    // The first label is selected as the editor opens, so typing replaces it.
    QCOMPARE(selected, QString("Label 1"));
    QVERIFY(hasBar);
    const QRect main = w()->geometry();
    QCOMPARE(placed.top(), main.top() + 40);
    // Centred on the main window, with half a pixel cut off: a main window 801 wide at left 137
    // gives 137 + 400.5 - 297 = 240.5, so 240.
    QCOMPARE(placed.left(), int(main.left() + main.width() / 2.0 - placed.width() / 2.0));
    QCOMPARE(placed.width(), 594);
    // The shared bar is back on the main window.
    QCOMPARE(w()->menuBar(), static_cast<QMenuBar*>(MenuBar1::instance()));
}

void TestMacros::saveWritesAllRowsToButtonsAndArrays()
{
    const QByteArray settingsBefore = settingsFile();
    // Blanks at both ends, and one empty label below, show that a save neither trims the texts nor
    // puts a default in place of an empty one.
    QStringList labels = numbered(" New %1 ");
    labels[4] = "";
    const QStringList commands = numbered("#RVF0%1; ");
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* widget) {
        auto* editor = qobject_cast<CommandMacroWin*>(widget);
        for (int i = 0; i < kRows; ++i) {
            editor->MacroField(i)->setText(labels[i]);
            editor->MacroCommand(i)->setText(commands[i]);
        }
        // Return in a field does not save: there is no default button.
        QTest::keyClick(editor->MacroCommand(3), Qt::Key_Return);
        // Asked again before the pointer is used, since it would dangle if the key press had
        // closed and deleted the editor.
        if (CommandMacroWin::existing())
            editor->PushButton1->click();
    });
    QTest::mouseClick(w()->EditMacrosButton, Qt::LeftButton);
    QVERIFY(driver.acted());

    QCOMPARE(w()->mCommandMacroButtonText, labels);
    QCOMPARE(w()->mCommandMacroCommandText, commands);
    QCOMPARE(captions(), labels);
    // Nothing reaches the settings file until the main window closes.
    QCOMPARE(settingsFile(), settingsBefore);
    // The next opening starts from what was saved.
    QStringList reopened;
    ModalDriver again(ModalDriver::Modal, [&](QWidget* widget) {
        auto* editor = qobject_cast<CommandMacroWin*>(widget);
        for (int i = 0; i < kRows; ++i)
            reopened << editor->MacroField(i)->text();
        editor->PushButton2->click();
    });
    QTest::mouseClick(w()->EditMacrosButton, Qt::LeftButton);
    QCOMPARE(reopened, labels);
}

void TestMacros::leavingWithoutSaveChangesNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

void TestMacros::leavingWithoutSaveChangesNothing()
{
    QFETCH(QString, way);
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* widget) {
        auto* editor = qobject_cast<CommandMacroWin*>(widget);
        // Every row is changed, so that a single one carried over to the lists or buttons would
        // show.
        for (int i = 0; i < kRows; ++i) {
            editor->MacroField(i)->setText("changed");
            editor->MacroCommand(i)->setText("#RST;");
        }
        if (way == "Cancel")
            editor->PushButton2->click();
        else if (way == "Escape")
            QTest::keyClick(editor->MacroCommand(6), Qt::Key_Escape);
        else
            editor->close();
    });
    QTest::mouseClick(w()->EditMacrosButton, Qt::LeftButton);
    QVERIFY(driver.acted());
    QTRY_VERIFY(!CommandMacroWin::existing());

    QCOMPARE(w()->mCommandMacroButtonText, numbered("Label %1"));
    QCOMPARE(w()->mCommandMacroCommandText, numbered("#C%1;"));
    QCOMPARE(captions(), numbered("Label %1"));
    // Each way of leaving has to give the shared bar back, not just the Cancel button.
    QCOMPARE(w()->menuBar(), static_cast<QMenuBar*>(MenuBar1::instance()));
}

void TestMacros::tabGoesRowByRowThenToTheButtons()
{
    CommandMacroWin* editor = openEditor();
    // 32 stops: label and command of each row in turn, then the two buttons.
    QList<QWidget*> expected;
    for (int i = 0; i < kRows; ++i)
        expected << editor->MacroField(i) << editor->MacroCommand(i);
    expected << editor->PushButton1 << editor->PushButton2;
    QWidget* at = editor->MacroField(0);
    for (int i = 1; i < expected.size(); ++i) {
        // The focus chain also holds widgets that Tab passes over, such as plain labels; they are
        // skipped until one accepts focus by Tab.
        do
            at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus));
        QCOMPARE(at, expected[i]);
    }
    // Row 10 lies 27 pixels below row 9; the others 28 apart.
    for (int i = 1; i < kRows; ++i)
        QCOMPARE(editor->MacroField(i)->y() - editor->MacroField(i - 1)->y(), i == 10 ? 27 : 28);
}

void TestMacros::commandFieldShortcuts_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("imageOnClipboard");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    // The field holds "#RVM;#RVS;" with "#RVS;" selected or the caret at the end.
    QTest::newRow("Ctrl+A selects all") << false << false << int(Qt::Key_A) << "#RVM;#RVS;" << "clip";
    QTest::newRow("Ctrl+C without selection") << false << false << int(Qt::Key_C) << "#RVM;#RVS;" << "clip";
    QTest::newRow("Ctrl+C copies") << true << false << int(Qt::Key_C) << "#RVM;#RVS;" << "#RVS;";
    QTest::newRow("Ctrl+X without selection") << false << false << int(Qt::Key_X) << "#RVM;#RVS;" << "clip";
    QTest::newRow("Ctrl+X cuts") << true << false << int(Qt::Key_X) << "#RVM;" << "#RVS;";
    QTest::newRow("Ctrl+V replaces the selection") << true << false << int(Qt::Key_V) << "#RVM;clip" << "clip";
    QTest::newRow("Ctrl+V at the caret") << false << false << int(Qt::Key_V) << "#RVM;#RVS;clip" << "clip";
    // The selection goes although there is no text to put in its place, and the clipboard reads as
    // empty text because it holds only the picture.
    QTest::newRow("Ctrl+V with a picture removes the selection")
        << true << true << int(Qt::Key_V) << "#RVM;" << "";
    QTest::newRow("Ctrl+B does nothing") << true << false << int(Qt::Key_B) << "#RVM;#RVS;" << "clip";
}

void TestMacros::commandFieldShortcuts()
{
    QFETCH(bool, select);
    QFETCH(bool, imageOnClipboard);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    if (imageOnClipboard)
        putPictureOnClipboard();
    CommandMacroWin* editor = openEditor();
    QLineEdit* field = editor->MacroCommand(8);
    // "#RVM;" fills positions 0 to 4, so a selection of five characters from position 5 is exactly
    // "#RVS;".
    field->setText("#RVM;#RVS;");
    if (select)
        field->setSelection(5, 5);
    else
        field->deselect();
    // Focus set from code leaves the selection alone; a line edit reached by Tab would select all
    // its text.
    field->setFocus();
    QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(field->text(), text);
    // Select all changes neither the text nor the clipboard, so only the selection tells it from a
    // key that did nothing.
    if (key == Qt::Key_A)
        QCOMPARE(field->selectedText(), QString("#RVM;#RVS;"));
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void TestMacros::commandFieldContextMenu_data()
{
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("textOnClipboard");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");
    // A "+" after a name marks an entry that can be chosen, a "-" one that is greyed; "-" alone is
    // the separator. This is the menu with text both selected and on the clipboard.
    const QStringList all{"Cut+", "Copy+", "Paste+", "Delete+", "-", "Select All+"};
    // An empty choice means that the menu is looked at and left without choosing.
    QTest::newRow("nothing selected, text on the clipboard")
        << false << true << "" << QStringList{"Cut-", "Copy-", "Paste+", "Delete-", "-", "Select All+"}
        << "#RVM;#RVS;" << "clip";
    QTest::newRow("nothing selected, a picture on the clipboard")
        << false << false << "" << QStringList{"Cut-", "Copy-", "Paste-", "Delete-", "-", "Select All+"}
        << "#RVM;#RVS;" << "";
    QTest::newRow("Cut") << true << true << "Cut" << all << "#RVM;" << "#RVS;";
    QTest::newRow("Copy") << true << true << "Copy" << all << "#RVM;#RVS;" << "#RVS;";
    QTest::newRow("Paste") << true << true << "Paste" << all << "#RVM;clip" << "clip";
    QTest::newRow("Delete") << true << true << "Delete" << all << "#RVM;" << "clip";
    QTest::newRow("Select All") << false << true << "Select All"
                                << QStringList{"Cut-", "Copy-", "Paste+", "Delete-", "-", "Select All+"}
                                << "#RVM;#RVS;" << "clip";
}

void TestMacros::commandFieldContextMenu()
{
    QFETCH(bool, select);
    QFETCH(bool, textOnClipboard);
    QFETCH(QString, choose);
    QFETCH(QStringList, offered);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    if (!textOnClipboard)
        putPictureOnClipboard();
    CommandMacroWin* editor = openEditor();
    QLineEdit* field = editor->MacroCommand(11);
    field->setText("#RVM;#RVS;");
    if (select)
        field->setSelection(5, 5);
    // The focus starts in another field, so that the check at the end proves the right click moved
    // it.
    editor->MacroField(0)->setFocus();
    const QStringList menu = TesterFixture::offeredMenu(choose, [field] {
        // The click lands near the left edge, away from the selected end of the text; the
        // selection has to survive it for Cut, Copy and Delete to act on "#RVS;".
        QTest::mouseClick(field, Qt::RightButton, {}, QPoint(5, 5));
        return true;
    });
    QCOMPARE(menu, offered);
    QCOMPARE(field->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
    if (choose == "Select All")
        QCOMPARE(field->selectedText(), QString("#RVM;#RVS;"));
    // The clicked field has the focus, chosen or not.
    QCOMPARE(editor->focusWidget(), static_cast<QWidget*>(field));
}

void TestMacros::labelFieldHasNoMenuOfTheEditor()
{
    CommandMacroWin* editor = openEditor();
    QLineEdit* field = editor->MacroField(2);
    field->setText("Macro 3");
    // With "Macro" selected and text on the clipboard, the editor's own menu would have every
    // entry enabled, which is the list compared with below.
    field->setSelection(0, 5);
    MenuRecorder menus;
    // Sent through the window, because QTest::mouseClick on a widget produces no context menu
    // event, and the line edit's standard menu depends on one.
    clickThroughWindow(field, Qt::RightButton, QPoint(5, 5));
    // The platform's own menu comes up, and it is not the editor's.
    QTRY_VERIFY2(!menus.menus().isEmpty(), "no menu was shown");
    QVERIFY2(menus.menus().first() != QStringList({"Cut+", "Copy+", "Paste+", "Delete+", "-", "Select All+"}),
             qPrintable(menus.menus().first().join(' ')));
}

void TestMacros::savedMacrosReachTheSettingsFileAtClose()
{
    const QStringList labels = numbered("Kept %1");
    const QStringList commands = numbered("#RVF0%1;");
    ModalDriver driver(ModalDriver::Modal, [&](QWidget* widget) {
        auto* editor = qobject_cast<CommandMacroWin*>(widget);
        for (int i = 0; i < kRows; ++i) {
            editor->MacroField(i)->setText(labels[i]);
            editor->MacroCommand(i)->setText(commands[i]);
        }
        editor->PushButton1->click();
    });
    QTest::mouseClick(w()->EditMacrosButton, Qt::LeftButton);
    QVERIFY(driver.acted());
    // The port is closed and the device gone before the window that owns the port is closed.
    TesterFixture::disconnect(m_sim);
    QVERIFY(w()->close());
    // The old window has to be gone before the file is read, and before w() is used again to get a
    // new one.
    QTRY_VERIFY(!Window1::existing());

    const QByteArray file = settingsFile();
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // Each name stands on a line of its own with its value on the next. The line ends around
        // the text matter: without the last one, "Kept 1" would also be found in "Kept 10".
        QVERIFY(file.contains("\nMacro" + n + "Button\n" + labels[i].toUtf8() + '\n'));
        QVERIFY(file.contains("\nMacro" + n + "Command\n" + commands[i].toUtf8() + '\n'));
    }
    // The next start puts them back on the buttons.
    TestStartup::clearStore();
    // The old window is gone, so w() inside captions() makes a new one, and these captions come
    // from its start.
    QCOMPARE(captions(), labels);
    QCOMPARE(w()->mCommandMacroCommandText, commands);
    // The new window's port opens on a fresh device too, and cleanup() then takes both down as
    // after any other test.
    QVERIFY(TesterFixture::connect(m_sim));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestMacros)
#include "tst_macros.moc"
