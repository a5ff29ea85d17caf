/*
 * Looks up the main window's menu items by name in the shared menu bar and carries out the Help
 * and View commands, plus select, copy and cut shortcuts for the status log. The two View toggles
 * keep the menu tick and a global flag in step; Event_Open restores both from the preferences and
 * Event_Close saves the flags. Both toggles do nothing while mStartup is set.
 */
#include "ui/main/Window1.h"

#include "app/App.h"
#include "app/Globals.h"
#include "platform/ControlEvents.h"
#include "tester/ImagePage.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/main/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>

namespace {
const QString kHelpHomePage = QStringLiteral("Q9Utility.htm");
// Compared with Globals::m_TabPanel, so the log shortcuts act only while that value is 1.
constexpr qint64 kFirmwarePage = 1;
}

QAction* Window1::menuItem(const QString& name) const { return MenuBar1::instance()->item(name); }

QAction* Window1::HelpMenu() const { return menuItem(QStringLiteral("HelpMenu")); }
QAction* Window1::BrowserHelp() const { return menuItem(QStringLiteral("BrowserHelp")); }
QAction* Window1::UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }
QAction* Window1::HelpAboutQ9Util() const { return menuItem(QStringLiteral("HelpAboutQ9Util")); }
QAction* Window1::HelpReleaseNotes() const { return menuItem(QStringLiteral("HelpReleaseNotes")); }
QAction* Window1::HelpQ9UtilHelp() const { return menuItem(QStringLiteral("HelpQ9UtilHelp")); }
QAction* Window1::ViewMenu() const { return menuItem(QStringLiteral("ViewMenu")); }
QAction* Window1::ViewTraceMenu() const { return menuItem(QStringLiteral("ViewTraceMenu")); }
QAction* Window1::ViewAdvancedMode() const { return menuItem(QStringLiteral("ViewAdvancedMode")); }
QAction* Window1::FileMenu() const { return menuItem(QStringLiteral("FileMenu")); }
QAction* Window1::FileSaveAs() const { return menuItem(QStringLiteral("FileSaveAs")); }
QAction* Window1::FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }

void Window1::Event_EnableMenuItems()
{
    HelpAboutQ9Util()->setEnabled(true);
    FileSaveAs()->setEnabled(ImagePage::m_imageAvailable);
}

bool Window1::_HelpAboutQ9Util_Action()
{
    AboutWindow::instance();
    MenuBar1::instance()->EnableMenuItems();
    return false;
}

bool Window1::_HelpReleaseNotes_Action() { return ShowReleaseNotes(); }

bool Window1::_HelpQ9UtilHelp_Action()
{
    // Without an App instance or a help engine the command does nothing. The page is resolved
    // against the engine's own folder, whereas _BrowserHelp_Action uses Globals::appHelpFolder.
    HelpEngine* engine = App::instance() ? App::instance()->helpEngine() : nullptr;
    if (engine)
        engine->Run(QDir(engine->HelpFolder).filePath(kHelpHomePage));
    return false;
}

bool Window1::_BrowserHelp_Action()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(Globals::appHelpFolder).filePath(kHelpHomePage)));
    return false;
}

bool Window1::_ViewTraceMenu_Action()
{
    if (mStartup)
        return false;
    // The handler flips the tick itself: an unticked item gives true, which then goes to both the
    // tick and the flag.
    const bool verbose = !ViewTraceMenu()->isChecked();
    ViewTraceMenu()->setChecked(verbose);
    Globals::m_Verbose = verbose;
    return false;
}

bool Window1::_ViewAdvancedMode_Action()
{
    if (mStartup)
        return false;
    const bool advanced = !ViewAdvancedMode()->isChecked();
    ViewAdvancedMode()->setChecked(advanced);
    Globals::m_AdvancedMode = advanced;
    // Applies the new mode at once, so the Load column and the send button's text and enabled
    // state match the tick.
    SetAdvancedControls(Globals::m_AdvancedMode);
    return false;
}

bool Window1::Event_KeyDown(const QString& key)
{
    if (!ControlEvents::MenuShortcutKeyHeld() || Globals::m_TabPanel != kFirmwarePage)
        return false;
    const QString k = key.toLower();
    // textCursor() returns a copy, but edits made through it still change the field's document,
    // which is what the cut below relies on.
    QTextCursor cursor = StatusField->textCursor();
    if (k == u"a") {
        StatusField->selectAll();
    } else if (k == u"c" || k == u"x") {
        // Qt separates paragraphs in selectedText() with U+2029, so a selection over two log lines
        // would otherwise reach the clipboard without a normal newline. The copy must come before
        // the cut removes the selection.
        QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        if (k == u"x")
            cursor.removeSelectedText();
    }
    return false;
}
