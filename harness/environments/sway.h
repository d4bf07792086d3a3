// sway, the tiling Wayland compositor, on wlroots' headless backend with its
// pixman renderer and Xwayland: the X display a sway desktop gives X clients.
#pragma once

#include "child_process.h"

#include <string>

struct Sway {
    Child compositor;
    std::string x_display;  // ":N", served by its Xwayland
    std::string ipc_socket; // for swaymsg -s
};

// Starts sway with a configuration of its own in `work_dir` that floats the
// viewer's window, and returns once it answers on its IPC socket and its X
// window manager runs on Xwayland. sway refuses to run as root: then it runs
// as the user "nobody", and its Xwayland admits this process's user too.
// Throws std::runtime_error, with what it printed, when it cannot.
Sway start_sway(const std::string& work_dir, int width, int height);
