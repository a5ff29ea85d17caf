#pragma once

#include <functional>

// The one way the program ends itself with an exit code. A test takes the
// code through its hook instead: a real quit would stop every event loop of
// the test program, and later modal loops would return at once.
namespace Quit {

// Leaves every running event loop; the program's main returns exitCode.
void Quit(int exitCode);

// True once Quit was called: a step that runs on after a quit request
// (inside a modal loop that it ended) stops there.
bool Requested();

// While a hook is set, Quit hands it the code and quits nothing. Setting a
// hook also forgets an earlier request.
void setHookForTests(std::function<void(int exitCode)> hook);

}
