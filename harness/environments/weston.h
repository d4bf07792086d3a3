// weston, the reference Wayland compositor, on its headless backend with
// Xwayland: the X display a Wayland desktop gives X clients.
#pragma once

#include "running_environment.h"

#include <string>

// Starts weston in `work_dir`, which also becomes its XDG_RUNTIME_DIR, and
// returns once its X window manager listens for X clients (Xwayland itself
// starts on the first X connection). weston's X window manager frames the
// window and places it itself; it has no close of its own that can be
// reached without a pointer (its frame's close button sends
// WM_DELETE_WINDOW), and any XTest pointer event crashes weston 10's
// Xwayland, so none is sent there. Throws std::runtime_error when it cannot.
RunningEnvironment start_weston(const std::string& work_dir);
