// i3, the tiling window manager, on an Xvfb of its own, with a
// configuration of its own; and the IPC that i3 and sway share.
#pragma once

#include "running_environment.h"

#include <string>

// Start an Xvfb and i3 on it, its configuration, runtime directory and IPC
// socket in `work_dir`, and return once it answers on that socket, which it
// does from its event loop, after it has taken over the root window. i3's
// kill, the environment's close command, sends WM_DELETE_WINDOW. Throw
// std::runtime_error, with what it printed, when it does not.
// The viewer's window floating: i3 puts its frame where the client asked.
RunningEnvironment start_i3_floating(const std::string& work_dir);
// The viewer's window tiled: it gets its tile.
RunningEnvironment start_i3_tiled(const std::string& work_dir);

// Whether an i3 IPC server (i3's or sway's) answers a version request on
// the Unix socket at `path` within a second.
bool i3_ipc_answers(const std::string& path);
