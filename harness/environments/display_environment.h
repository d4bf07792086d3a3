// The display environments the programs are run in: how each is started,
// when it is ready and how it is ended with every process it needed.
#pragma once

#include "running_environment.h"

#include <string>
#include <vector>

// How a user closes a window there.
enum class Closing : unsigned char {
    delete_window,      // no window manager: WM_DELETE_WINDOW, as one would send it
    window_manager_key, // the manager's own close keys (`close_keys`), pressed through XTest
    net_close_window,   // EWMH _NET_CLOSE_WINDOW to the root, as a shell's taskbar or overview asks
    manager_command,    // the manager's own close command (`close_command`), on the focused window
};

// Where the window's requested place (100, 100) must end up.
enum class Placement : unsigned char {
    client,       // no window manager: the window itself is there
    frame_corner, // a manager's frame, the outer corner it shows there (ICCCM, NorthWest gravity)
    by_manager,   // a manager that places windows itself: framed and taken in (WM_STATE) instead
    centred,      // a manager that centres new windows: taken in, its frame (if it frames in X) in the middle
    tiled,        // a tiling manager: the window fills the one tile of an empty screen
};

// What a server, or the way to it, shows about itself, so that a test can
// tell it from the plain Xvfb every other test runs on.
enum class Shows : unsigned char {
    extension,          // `name`, or one of "A|B", is among the server's extensions
    root_property,      // the root window has a property `name`
    atom,               // the server has an atom `name`, as its own code interns it
    window_manager,     // a manager's EWMH check window is named `name` (_NET_WM_NAME)
    outer_window_class, // a top-level window of class `name` on the outer server: the nested one's
    tcp_forward,        // a client of the display is connected over TCP to the forward, which accepted it
};

struct Evidence {
    Shows what = Shows::extension;
    const char* name = "";
};

struct DisplayEnvironment {
    const char* name = "";
    // Starts it in `work_dir`; throws std::runtime_error when it cannot.
    RunningEnvironment (*start)(const std::string& work_dir) = nullptr;
    Placement placement = Placement::client;
    Closing closing = Closing::delete_window;
    std::vector<std::string> close_keys; // for Closing::window_manager_key, keysym names in press order
    const char* renderer = "";           // what GL_RENDERER must contain there; empty for the default
    std::vector<Evidence> evidence;      // what the server or the connection to it must show
};

// The environments in which both programs must work.
const std::vector<DisplayEnvironment>& working_environments();

// Empty when the running environment shows `evidence`, waiting a few
// seconds for it (a window manager sets its markers after it starts);
// otherwise what it shows instead.
std::string check_evidence(const RunningEnvironment& environment, const Evidence& evidence);

// check_evidence for each of `evidence`, the faults joined, each after
// `separator`; empty when it shows them all.
std::string evidence_faults(const RunningEnvironment& environment, const std::vector<Evidence>& evidence,
                            const std::string& separator);
