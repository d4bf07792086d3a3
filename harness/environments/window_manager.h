// A window manager as its clients see it: whether one runs on a display,
// and asking it to close a window.
#pragma once

#include "child_process.h"

#include <X11/Xlib.h>
#include <chrono>
#include <string>

// Waits up to `timeout`, while `manager` runs, until a window manager runs
// on `display` (some client redirects the root's map and configure requests
// to itself, which only one may do); throws std::runtime_error naming it `name`, with what it
// wrote to `stderr_path`, when none does.
void await_window_manager(Child& manager, const std::string& display, const std::string& name,
                          const std::string& stderr_path, std::chrono::milliseconds timeout);

// Asks the window manager to close the window (EWMH _NET_CLOSE_WINDOW), as
// a taskbar or a shell's overview does; the manager then closes it its way.
void send_net_close_window(Display* dpy, Window window);
