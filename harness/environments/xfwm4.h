// xfwm4, Xfce's window manager, alone on an Xvfb of its own: no
// compositor, no session manager, and a session bus and settings daemon of
// its own.
#pragma once

#include "running_environment.h"

#include <string>

// Starts an Xvfb, a private session bus, xfconfd on it and xfwm4 on the
// Xvfb, their files in `work_dir`, and returns once xfwm4 manages windows.
// xfwm4 puts its frame where the client asked and closes the focused window
// on its own Alt+F4, which XTest's keys reach. Throws std::runtime_error,
// with what they printed, when it does not.
RunningEnvironment start_xfwm4(const std::string& work_dir);
