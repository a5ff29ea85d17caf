#pragma once

#include <functional>

// The one way the program beeps. Tests can watch it; QApplication::beep()
// leaves nothing a test could see.
namespace Beep {
void Beep();
void setObserverForTests(std::function<void()> observer);
}
