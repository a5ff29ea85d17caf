#include "platform/Quit.h"

#include <QCoreApplication>

namespace {
std::function<void(int)> g_hook;
}

namespace Quit {

void Quit(int exitCode)
{
    if (g_hook) {
        g_hook(exitCode);
        return;
    }
    QCoreApplication::exit(exitCode);
}

void setHookForTests(std::function<void(int)> hook) { g_hook = std::move(hook); }

}
