// A private virtual X server for one test process or tool run.
#pragma once

#include <string>
#include <sys/types.h>

struct Xvfb {
    pid_t pid = -1;
    std::string display; // e.g. ":7"
};

// Starts Xvfb with one screen of the given size, letting it pick a free
// display number (-displayfd). Throws std::runtime_error when it cannot.
Xvfb start_xvfb(int width, int height);

// Ends the server and reaps it. Safe to call twice.
void stop_xvfb(Xvfb& server);
