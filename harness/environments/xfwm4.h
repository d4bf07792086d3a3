// xfwm4, Xfce's window manager, alone on an X server: no compositor, no
// session manager, and a session bus and settings daemon of its own.
#pragma once

#include "child_process.h"

#include <string>

struct Xfwm4 {
    Child bus;      // the session bus it reads its settings through
    Child settings; // xfconfd, which serves them
    Child manager;
};

// Starts a private session bus, xfconfd on it and xfwm4 on `display`,
// their files in `work_dir`, and returns once xfwm4 manages windows.
// Throws std::runtime_error, with what they printed, when it does not.
Xfwm4 start_xfwm4(const std::string& display, const std::string& work_dir);
