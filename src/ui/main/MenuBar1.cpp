#include "ui/main/MenuBar1.h"

#include "platform/Quit.h"
#include "ui/main/Window1.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {
// Items that the update leaves enabled; the others wait for the main window's step.
const char* const kAutoEnable = "q9AutoEnable";
}

MenuBar1* MenuBar1::instance()
{
    // Never owned by a window: it outlives each of them.
    static MenuBar1* const bar = new MenuBar1();
    return bar;
}

MenuBar1::MenuBar1()
{
    Constructor();
    // A shortcut is matched only after its override event, so the items are
    // up to date before a shortcut acts, as before a menu opens.
    qApp->installEventFilter(this);
}

void MenuBar1::Constructor()
{
    Untitled0();
    Untitled1();
    Untitled2();
}

void MenuBar1::Untitled0()
{
    addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("File"));
    QAction* quit = addNamedItem(QStringLiteral("FileMenu"), QStringLiteral("FileQuit"), QStringLiteral("Quit"),
                                 QStringLiteral("Ctrl+Q"), true, QAction::QuitRole);
    // The platform's quit step: the windows close first, so their close steps run.
    connect(quit, &QAction::triggered, this, [] {
        QApplication::closeAllWindows();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !qobject_cast<QMenu*>(w))
                return;
        Quit::Quit(0);
    });
    addNamedItem(QStringLiteral("FileMenu"), QStringLiteral("FileSaveAs"), QStringLiteral("Save As"),
                 QStringLiteral("Ctrl+S"), false);
}

void MenuBar1::Untitled1()
{
    addNamedMenu(QStringLiteral("ViewMenu"), QStringLiteral("View"));
    addNamedItem(QStringLiteral("ViewMenu"), QStringLiteral("ViewAdvancedMode"), QStringLiteral("Advanced Mode"),
                 QString(), true)->setCheckable(true);
    addNamedItem(QStringLiteral("ViewMenu"), QStringLiteral("ViewTraceMenu"), QStringLiteral("Verbose Logging"),
                 QString(), true)->setCheckable(true);
}

void MenuBar1::Untitled2()
{
    const QString help = QStringLiteral("HelpMenu");
    addNamedMenu(help, QStringLiteral("Help"));
    addNamedItem(help, QStringLiteral("HelpQ9UtilHelp"), QStringLiteral("Q9 Utility Help..."), QStringLiteral("Ctrl+?"),
                 true);
    addNamedItem(help, QStringLiteral("HelpReleaseNotes"), QStringLiteral("Q9 Firmware Release Notes..."), QString(),
                 true);
    // Stays in the Help menu: this platform has no application menu.
    addNamedItem(help, QStringLiteral("HelpAboutQ9Util"), QStringLiteral("About Q9 Utility..."), QString(), true,
                 QAction::AboutRole);
    // A separator carries no text: styles draw a caption beside its line.
    QAction* separator = addNamedItem(help, QStringLiteral("UntitledSeparator"), QString(), QString(), true);
    separator->setSeparator(true);
    addNamedItem(help, QStringLiteral("BrowserHelp"), QStringLiteral("Open Help In Browser"), QString(), true);
}

QMenu* MenuBar1::addNamedMenu(const QString& name, const QString& caption)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menu->menuAction()->setProperty(kAutoEnable, true);
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::EnableMenuItems);
    addMenu(menu);
    return menu;
}

QAction* MenuBar1::addNamedItem(const QString& menuName, const QString& name, const QString& caption,
                                const QString& shortcut, bool autoEnable, QAction::MenuRole role)
{
    QMenu* menu = findChild<QMenu*>(menuName, Qt::FindDirectChildrenOnly);
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setMenuRole(role);
    action->setProperty(kAutoEnable, autoEnable);
    action->setEnabled(autoEnable);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    menu->addAction(action);
    return action;
}

QAction* MenuBar1::item(const QString& name) const
{
    if (QMenu* menu = findChild<QMenu*>(name, Qt::FindDirectChildrenOnly))
        return menu->menuAction();
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void MenuBar1::EnableMenuItems()
{
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        a->setEnabled(a->property(kAutoEnable).toBool());
    for (QMenu* m : findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        m->menuAction()->setEnabled(true);
    Window1* main = Window1::existing();
    if (main && main->isActiveWindow())
        main->Event_EnableMenuItems();
}

bool MenuBar1::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys with the Control key can match one of the bar's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ControlModifier))
        EnableMenuItems();
    return QMenuBar::eventFilter(watched, event);
}
