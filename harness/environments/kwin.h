// KWin, KDE Plasma's compositor, on its virtual framebuffer with Xwayland:
// the X display Plasma on Wayland gives X clients.
#pragma once

#include "running_environment.h"

#include <string>

// Starts kwin_wayland in `work_dir` with a screen of the screen's size, on
// an X display chosen here, and returns once KWin manages X windows (and
// its Xwayland admits this process's user without a cookie); the programs
// get the cookie KWin gives X clients, if it gives one. As under mutter, a
// window is closed as its task manager closes it. Xwayland is KWin's
// child, and ends with it. Throws std::runtime_error when it cannot.
RunningEnvironment start_kwin(const std::string& work_dir);
