// i3, the tiling window manager, on an X server, with a configuration of
// its own; and the IPC that i3 and sway share.
#pragma once

#include "child_process.h"

#include <string>

// Where i3 puts the viewer's window: floating, where the window asks to
// be, or in a tile of its layout.
enum class I3Windows : unsigned char { floating, tiled };

struct I3 {
    Child manager;
    std::string ipc_socket; // for i3-msg -s
};

// Starts i3 on `display`, its configuration, runtime directory and IPC
// socket in `work_dir`, and returns once it answers on that socket, which it
// does from its event loop, after it has taken over the root window. Throws
// std::runtime_error, with what it printed, when it does not.
I3 start_i3(const std::string& display, const std::string& work_dir, I3Windows windows);

// Whether an i3 IPC server (i3's or sway's) answers a version request on
// the Unix socket at `path` within a second.
bool i3_ipc_answers(const std::string& path);
