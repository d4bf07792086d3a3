// mutter, GNOME's compositor, as a headless Wayland display server with
// Xwayland: the X display GNOME on Wayland gives X clients.
#pragma once

#include "running_environment.h"

#include <string>

// Starts a session bus and mutter in `work_dir` with one virtual monitor of
// the screen's size and returns once its Xwayland admits this process's
// user without a cookie and mutter manages its windows; the programs get
// the cookie mutter gives X clients. XTest on Xwayland does not reach
// mutter's own keys, so a window is closed as the overview closes it
// (_NET_CLOSE_WINDOW). Xwayland is mutter's child, and ends with it. Throws std::runtime_error when it
// cannot.
RunningEnvironment start_mutter(const std::string& work_dir);
