// KWin, KDE Plasma's compositor, on its virtual framebuffer with Xwayland:
// the X display Plasma on Wayland gives X clients.
#pragma once

#include "child_process.h"

#include <string>

struct Kwin {
    Child compositor;       // Xwayland is its child, and ends with it
    std::string x_display;  // ":N", served by Xwayland
    std::string xauthority; // the cookie file KWin gives its X clients; empty when it gives none
};

// Starts kwin_wayland in `work_dir` with a screen of the given size, on an
// X display chosen here, and returns once KWin manages X windows (and its
// Xwayland admits this process's user without a cookie). Throws
// std::runtime_error when it cannot.
Kwin start_kwin(const std::string& work_dir, int width, int height);
