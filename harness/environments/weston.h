// weston, the reference Wayland compositor, on its headless backend with
// Xwayland: the X display a Wayland desktop gives X clients.
#pragma once

#include "child_process.h"

#include <string>

struct Weston {
    Child compositor;
    std::string x_display; // ":N", served by Xwayland
};

// Starts weston in `work_dir`, which also becomes its XDG_RUNTIME_DIR, and
// returns once its X window manager listens for X clients (Xwayland itself
// starts on the first X connection). Throws std::runtime_error when it
// cannot.
Weston start_weston(const std::string& work_dir);
