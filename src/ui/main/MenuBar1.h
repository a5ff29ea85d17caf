#pragma once

#include <QMenuBar>

class QAction;

// The program's one menu bar, shared by every window that shows one; its
// items are found by name. Created at the first call of instance() and kept
// for the rest of the run, whichever window shows it.
class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    static MenuBar1* instance();

    // The menu or item of that name (menus by their menu action), or nullptr.
    QAction* item(const QString& name) const;

    // Brings the items up to date: every auto-enable item is enabled, the
    // others disabled, then the main window's menu-enable step runs while
    // it is the active window.
    void EnableMenuItems();

private:
    MenuBar1();
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();

    QMenu* addNamedMenu(const QString& name, const QString& caption);
    QAction* addNamedItem(const QString& menuName, const QString& name, const QString& caption,
                          const QString& shortcut, bool autoEnable, QAction::MenuRole role = QAction::NoRole);

    bool eventFilter(QObject* watched, QEvent* event) override;
};
