// Private X servers for one test process or tool run.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct Xvfb {
    pid_t pid = -1;
    std::string display; // e.g. ":7"
};

// Starts Xvfb with one screen of the given size, letting it pick a free
// display number (-displayfd). `options` are added to its command line.
// Throws std::runtime_error when it cannot.
Xvfb start_xvfb(int width, int height, const std::vector<std::string>& options = {});

// Starts any X server that takes -displayfd (Xvfb, Xephyr, Xvnc, Xorg):
// `args` is its command line without that option. `host_display` is set as
// DISPLAY for servers that are themselves X clients (Xephyr); the server
// runs in `work_dir` when one is given. Returns once it accepts clients.
Xvfb start_x_server(const std::vector<std::string>& args, const std::string& host_display = {},
                    const std::string& work_dir = {});

// Ends the server and reaps it. Safe to call twice.
void stop_xvfb(Xvfb& server);
