/*
 * Edits the macros, each a label and a command text, in a modal dialog of fixed size. The
 * constructor builds the window and its rows; Event_Open, which runs after it, copies the texts
 * from Window1 into the fields. Save copies them back and relabels the main window's buttons,
 * while Cancel closes without copying. The command fields have their own handlers for shortcut
 * keys and the context menu. The dialog also borrows the shared MenuBar1 while it is open and has
 * to return it before it is destroyed.
 */
#include "tester/CommandMacroWin.h"

#include "platform/ControlEvents.h"
#include "platform/DesignLayout.h"
#include "platform/TextColour.h"
#include "ui/main/MenuBar1.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Lock = DesignLayout::Lock;

constexpr QSize kDesignSize(594, 500);
constexpr int kButtonHeight = 25;

// Rows are 28 pixels apart, but the tenth and eleventh only 27.
constexpr int kRowTops[CommandMacroWin::kRowCount] = {39, 67, 95, 123, 151, 179, 207, 235,
                                                      263, 291, 318, 346, 374, 402, 430};
constexpr int kFieldLeft = 20, kFieldWidth = 97;
constexpr int kCommandLeft = 129, kCommandWidth = 445;
constexpr int kRowHeight = 22;

QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(true);
    TextColour::Set(label, QPalette::WindowText, Qt::black);
    return label;
}

QLineEdit* textField(QWidget* parent, const char* name, int index)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    // The fields of a column share one object name, so the index property tells their rows apart.
    field->setProperty("index", index);
    TextColour::Set(field, QPalette::Text, Qt::black);
    TextColour::Set(field, QPalette::Base, Qt::white);
    return field;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Neither is the default: Return in a field saves nothing.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

bool clipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// With nothing selected this would overwrite the clipboard with empty text, so callers test for a
// selection or disable the menu entry first.
void copySelection(QLineEdit* field) { QApplication::clipboard()->setText(field->selectedText()); }

}

CommandMacroWin::CommandMacroWin()
{
    // Layout comes first: CreateControls needs the m_content and m_layout it creates.
    Layout();
    CreateControls();
}

CommandMacroWin::~CommandMacroWin()
{
    // The shared bar must outlive this window.
    giveMenuBarBack();
}

QLineEdit* CommandMacroWin::MacroField(int index) const
{
    // An index outside the rows gives nullptr; the loops in this class stay within 0 to kRowCount
    // - 1 and use the result untested.
    return index >= 0 && index < kRowCount ? m_MacroField[index] : nullptr;
}

QLineEdit* CommandMacroWin::MacroCommand(int index) const
{
    return index >= 0 && index < kRowCount ? m_MacroCommand[index] : nullptr;
}

void CommandMacroWin::Layout()
{
    setWindowTitle(QStringLiteral("Edit Macros"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    MenuBar1* bar = MenuBar1::instance();
    // This makes the bar a child of the dialog, which is what giveMenuBarBack later tests.
    // Changing a widget's parent hides it, hence the show() that follows.
    frame->setMenuBar(bar);
    bar->show();

    m_content = new QWidget(this);
    m_content->setFixedSize(kDesignSize);
    frame->addWidget(m_content);
    m_layout = new DesignLayout(m_content, kDesignSize);
    // Not resizable: the design size plus the menu bar.
    setFixedSize(kDesignSize.width(), kDesignSize.height() + bar->sizeHint().height());
}

void CommandMacroWin::CreateControls()
{
    StaticText1 = heading(m_content, "StaticText1", QStringLiteral("Macro Label"));
    m_layout->place(StaticText1, QRect(20, 14, 100, 20), Lock::Left | Lock::Top);
    StaticText2 = heading(m_content, "StaticText2", QStringLiteral("Macro Commands"));
    m_layout->place(StaticText2, QRect(129, 14, 193, 20), Lock::Left | Lock::Top);

    QWidget* previous = nullptr;
    // Links each control to the one before it, so Tab goes from a label to its command, on to the
    // next row, and at last to Save and Cancel.
    const auto chain = [&previous](QWidget* next) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    for (int i = 0; i < kRowCount; ++i) {
        QLineEdit* label = textField(m_content, "MacroField", i);
        m_layout->place(label, QRect(kFieldLeft, kRowTops[i], kFieldWidth, kRowHeight), Lock::Left | Lock::Top);
        m_MacroField[i] = label;
        chain(label);

        QLineEdit* command = textField(m_content, "MacroCommand", i);
        m_layout->place(command, QRect(kCommandLeft, kRowTops[i], kCommandWidth, kRowHeight),
                        Lock::Left | Lock::Top);
        // The editor's own menu replaces the field's standard one.
        command->setContextMenuPolicy(Qt::NoContextMenu);
        ControlEvents::onKeyDown(command, [this, command](QKeyEvent* e) {
            return MacroCommand_KeyDown(command, ControlEvents::keyText(e));
        });
        ControlEvents::onMouseDown(command, [this, command](QMouseEvent* e) {
            const QPoint at = e->position().toPoint();
            return MacroCommand_MouseDown(command, at.x(), at.y(), ControlEvents::isContextualClick(e));
        });
        m_MacroCommand[i] = command;
        chain(command);
    }

    PushButton1 = pushButton(m_content, "PushButton1", QStringLiteral("Save"));
    m_layout->place(PushButton1, QRect(382, 464, 90, 20), Lock::Left | Lock::Top);
    connect(PushButton1, &QPushButton::clicked, this, &CommandMacroWin::PushButton1_Action);
    chain(PushButton1);

    PushButton2 = pushButton(m_content, "PushButton2", QStringLiteral("Cancel"));
    m_layout->place(PushButton2, QRect(484, 464, 90, 20), Lock::Left | Lock::Top);
    connect(PushButton2, &QPushButton::clicked, this, &CommandMacroWin::PushButton2_Action);
    chain(PushButton2);
}

void CommandMacroWin::Event_Open()
{
    m_layout->setPushButtonHeights(kButtonHeight);
    Window1* main = Window1::instance();
    // The loop reads both lists at every row number, and at() allows no index past the end, so the
    // filling has to come first.
    main->FillMissingMacros();
    for (int i = 0; i < kRowCount; ++i) {
        MacroField(i)->setText(main->mCommandMacroButtonText.at(i));
        MacroCommand(i)->setText(main->mCommandMacroCommandText.at(i));
    }
    MacroField(0)->selectAll();
    MacroField(0)->setFocus();
}

bool CommandMacroWin::MacroCommand_KeyDown(QLineEdit* field, const QString& key)
{
    if (!ControlEvents::MenuShortcutKeyHeld())
        return false;
    // Every key typed with Control is taken here; only these four do something.
    const QString k = key.toLower();
    // Compared in lower case, so a capital A from Shift or Caps Lock selects as well.
    if (k == u"a") {
        field->selectAll();
    } else if (k == u"c") {
        if (field->hasSelectedText())
            copySelection(field);
    } else if (k == u"x") {
        // Without a selection del() would remove the character after the caret, so Cut then does
        // nothing.
        if (field->hasSelectedText()) {
            copySelection(field);
            field->del();
        }
    } else if (k == u"v") {
        // Not tested first: with no text there, a selection is simply removed.
        field->insert(QApplication::clipboard()->text());
    }
    return true;
}

bool CommandMacroWin::MacroCommand_MouseDown(QLineEdit* field, int x, int y, bool contextualClick)
{
    if (!contextualClick)
        return false;
    // The mouse reason leaves the field's selection as it is; focus given with a Tab reason would
    // select the whole text and change what Cut and Copy act on.
    field->setFocus(Qt::MouseFocusReason);

    QMenu menu(field);
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    menu.addSeparator();
    QAction* selectAll = menu.addAction(QStringLiteral("Select All"));
    const bool selected = field->hasSelectedText();
    // A disabled entry cannot be chosen, so the branches below need no tests of their own.
    cut->setEnabled(selected);
    copy->setEnabled(selected);
    paste->setEnabled(clipboardHasText());
    remove->setEnabled(selected);

    // exec() waits until the menu closes and returns nullptr when it is dismissed, which matches
    // no branch.
    QAction* chosen = menu.exec(field->mapToGlobal(QPoint(x, y)));
    if (chosen == cut) {
        copySelection(field);
        field->del();
    } else if (chosen == copy) {
        copySelection(field);
    } else if (chosen == paste) {
        field->insert(QApplication::clipboard()->text());
    } else if (chosen == remove) {
        field->del();
    } else if (chosen == selectAll) {
        field->selectAll();
    }
    return true;
}

void CommandMacroWin::PushButton1_Action()
{
    Window1* main = Window1::instance();
    main->FillMissingMacros();
    // Each row goes into both lists and onto the main window's button of the same number, so the
    // new label shows at once.
    for (int i = 0; i < kRowCount; ++i) {
        main->mCommandMacroButtonText[i] = MacroField(i)->text();
        main->mCommandMacroCommandText[i] = MacroCommand(i)->text();
        main->CommandMacroButton(i)->setText(MacroField(i)->text());
    }
    close();
}

void CommandMacroWin::PushButton2_Action() { close(); }

void CommandMacroWin::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through "Cancel", whatever has the focus.
    if (event->matches(QKeySequence::Cancel)) {
        // Left to QDialog, Escape would call reject(); the click takes it through close() and
        // closeEvent instead, where the menu bar is returned.
        PushButton2->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CommandMacroWin::closeEvent(QCloseEvent* event)
{
    giveMenuBarBack();
    QDialog::closeEvent(event);
}

void CommandMacroWin::giveMenuBarBack()
{
    MenuBar1* bar = MenuBar1::instance();
    // Closing and the destructor both come here. Once the bar has another parent the second call
    // does nothing, so it cannot be taken from a window that holds it by then.
    if (bar->parent() != this)
        return;
    // existing() is asked because instance() would create a main window just to receive the bar.
    if (Window1* main = Window1::existing()) {
        main->setMenuBar(bar);
        bar->show();
    } else {
        // Without a parent the bar is not deleted among this dialog's children, and it stays
        // hidden until a window takes it again.
        bar->setParent(nullptr);
    }
}
