/*
 * Notes the request first, then gives the exit code to the hook if one is set, otherwise to the
 * application's event loops.
 */
#include "platform/Quit.h"

#include <QCoreApplication>

namespace {
std::function<void(int)> g_hook;
bool g_requested = false;
}

namespace Quit {

void Quit(int exitCode)
{
    g_requested = true;
    if (g_hook) {
        g_hook(exitCode);
        return;
    }
    QCoreApplication::exit(exitCode);
}

bool Requested() { return g_requested; }

void setHookForTests(std::function<void(int)> hook)
{
    g_hook = std::move(hook);
    g_requested = false;
}

}
