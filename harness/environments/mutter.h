// mutter, GNOME's compositor, as a headless Wayland display server with
// Xwayland: the X display GNOME on Wayland gives X clients.
#pragma once

#include "session_bus.h"

#include <string>

struct Mutter {
    SessionBus bus;
    Child compositor;       // Xwayland is its child, and ends with it
    std::string x_display;  // ":N", served by Xwayland
    std::string xauthority; // the cookie file mutter gives its X clients
};

// Starts mutter in `work_dir` with one virtual monitor of the given size and
// returns once its Xwayland admits this process's user without a cookie and
// mutter manages its windows. Throws std::runtime_error when it cannot.
Mutter start_mutter(const std::string& work_dir, int width, int height);
