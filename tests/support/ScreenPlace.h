#pragma once

// Where a window stands against its screen, for the placement tests, and
// closing the program's windows between rows.

#include "app/App.h"
#include "config/ProgressWin.h"
#include "loaders/LoadWindow.h"
#include "platform/HelpViewer.h"
#include "tester/CommandMacroWin.h"
#include "ui/dialogs/AboutWindow.h"
#include "ui/dialogs/HelpEngine.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/dialogs/LicenseView.h"
#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/dialogs/MyYesWindow.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace ScreenPlace {

// The smallest frame window can have, measured by its frame now: its size
// for a window of fixed size, otherwise its minimum size (the one set, or
// the one its layout needs) inside the same frame.
inline QSize smallestFrame(const QWidget* window, const QRect& frame)
{
    const QSize border = frame.size() - window->size();
    QSize smallest = window->minimumSize();
    if (smallest.isNull())
        smallest = window->minimumSizeHint().expandedTo(QSize(0, 0));
    return smallest + border;
}

// Inside area. Only a window that cannot be made small enough to fit may
// reach past it, and then it starts at the area's left or top edge, so that
// its title bar can still be grabbed.
inline bool onScreen(const QRect& frame, const QRect& area, const QSize& smallest)
{
    const bool across = smallest.width() > area.width() ? frame.left() == area.left()
                                                        : frame.left() >= area.left() && frame.right() <= area.right();
    const bool down = smallest.height() > area.height() ? frame.top() == area.top()
                                                        : frame.top() >= area.top() && frame.bottom() <= area.bottom();
    return across && down;
}

inline QString placeText(const QString& window, const QRect& frame, const QRect& area)
{
    return QStringLiteral("%1 at %2,%3 %4x%5 in %6,%7 %8x%9")
        .arg(window)
        .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
        .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
}

// Closes every window of the program but the main window. A window deleted
// on close goes later: the next row must not get it back. False when one
// did not go.
[[nodiscard]] inline bool closeOtherWindows()
{
    const QList<QWidget*> others = {
        LoadWindow::existing(),       ProgressWin::existing(),  CommandMacroWin::existing(),
        MyYesWindow::existing(),      MyMsgBoxWin::existing(),  AboutWindow::existing(),
        LicenseAgreement::existing(), LicenseView::existing(),
        App::instance()->helpEngine() ? App::instance()->helpEngine()->viewer() : nullptr,
    };
    QList<QPointer<QWidget>> going;
    for (QWidget* w : others) {
        if (!w)
            continue;
        if (w->testAttribute(Qt::WA_DeleteOnClose))
            going << w;
        w->close();
    }
    return QTest::qWaitFor(
        [&] { return std::all_of(going.cbegin(), going.cend(), [](const QPointer<QWidget>& w) { return w.isNull(); }); });
}

}
