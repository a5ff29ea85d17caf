/*
 * Sounds the application's beep, first calling the observer if one has been set.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace {
std::function<void()> g_observer;
}

namespace Beep {

void Beep()
{
    if (g_observer)
        g_observer();
    QApplication::beep();
}

void setObserverForTests(std::function<void()> observer) { g_observer = std::move(observer); }

}
