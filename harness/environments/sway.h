// sway, the tiling Wayland compositor, on wlroots' headless backend with its
// pixman renderer and Xwayland: the X display a sway desktop gives X clients.
#pragma once

#include "running_environment.h"

#include <string>

// Starts sway with a configuration of its own in `work_dir` that floats the
// viewer's window by its title, as a user's rule would (sway centres it),
// and returns once it answers on its IPC socket and its X window manager
// runs on Xwayland. sway ignores _NET_CLOSE_WINDOW; its own kill, the
// environment's close command, sends WM_DELETE_WINDOW. sway refuses to run
// as root: then it runs as the user "nobody", and its Xwayland admits this
// process's user too. Throws std::runtime_error, with what it printed, when
// it cannot.
RunningEnvironment start_sway(const std::string& work_dir);
