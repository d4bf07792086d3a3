// The display environments the programs are run in: how each is started,
// when it is ready and how it is ended with every process it needed.
#pragma once

#include "child_process.h"
#include "xvfb.h"

#include <string>
#include <vector>

// How a user closes a window there.
enum class Closing : unsigned char {
    delete_window,      // no window manager: WM_DELETE_WINDOW, as one would send it
    window_manager_key, // the manager's own close key, pressed through XTest
};

struct RunningEnvironment {
    std::string display;                 // what the programs get as DISPLAY
    std::string x_display;               // a local connection to the same screen, for looking at it
    std::vector<std::string> client_env; // e.g. the Mesa driver to use
    std::vector<Xvfb> servers;           // outermost first
    std::vector<Child> helpers;          // window manager, forward
};

// Where the window's requested place (100, 100) must end up.
enum class Placement : unsigned char {
    client,       // no window manager: the window itself is there
    frame_corner, // a manager's frame, its outer corner there (ICCCM, NorthWest gravity)
    by_manager,   // a manager that places windows itself: framed and taken in (WM_STATE) instead
};

struct DisplayEnvironment {
    const char* name;
    // Starts it in `work_dir`; throws std::runtime_error when it cannot.
    RunningEnvironment (*start)(const std::string& work_dir);
    Placement placement;
    Closing closing;
    const char* renderer; // what GL_RENDERER must contain there; empty for the default
};

// The environments in which both programs must work.
const std::vector<DisplayEnvironment>& working_environments();

// Ends the helpers, then the servers, innermost first. Safe to call twice.
void stop_environment(RunningEnvironment& environment);
