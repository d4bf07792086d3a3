// Private X servers for one test process or tool run.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

// A running X server, ended by its owner: SIGTERM, then after five seconds SIGKILL.
struct XServer {
    Child process;
    std::string display; // e.g. ":7"
};

// Starts Xvfb with one screen of the given size, as start_x_server starts
// a server. `options` are added to its command line. Throws
// std::runtime_error when it cannot.
XServer start_xvfb(int width, int height, const std::vector<std::string>& options = {});

// Starts any X server that takes -displayfd and -noreset (Xvfb, Xephyr,
// Xvnc, Xorg), `args` its command line: both options are added here, so
// that every server picks a free display number and none resets under a
// client. `host_display` is set as DISPLAY for servers that are themselves
// X clients (Xephyr); the server runs in `work_dir` when one is given.
// Returns once it accepts clients.
XServer start_x_server(const std::vector<std::string>& args, const std::string& host_display = {},
                       const std::string& work_dir = {});
