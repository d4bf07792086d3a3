// Looking at and handling the program's window from outside, as a user's
// window system would, through Xlib.
#pragma once

#include "child_process.h"
#include "image.h"

#include <X11/Xlib.h>
#include <chrono>
#include <string>
#include <vector>

// Opens a connection to `display` and installs an error handler that
// records protocol errors instead of ending the process. Throws
// std::runtime_error when the display cannot be opened.
Display* open_display(const std::string& display);

// The last protocol error seen since the previous call (0 if none); syncs first.
int take_x_error(Display* dpy);

// Waits up to `timeout` for a viewable window with this title, a top-level
// one or one inside a window manager's frame (the innermost when the frame
// bears the title too); returns None when there is none by then.
Window wait_for_window(Display* dpy, const std::string& title, std::chrono::milliseconds timeout);

struct WindowGeometry {
    int x = 0; // relative to the parent: the root for a top-level window
    int y = 0;
    int width = 0;
    int height = 0;
};

WindowGeometry window_geometry(Display* dpy, Window window);

std::string window_title(Display* dpy, Window window);

// Grabs the window's contents; an empty image when X refuses.
Image grab_window(Display* dpy, Window window);

// One pixel of the window; black when X refuses.
Rgb pixel_at(Display* dpy, Window window, int x, int y);

// Resizes the window and waits up to `timeout` until the server reports the new size.
bool resize_window(Display* dpy, Window window, int width, int height, std::chrono::milliseconds timeout);

// The 32-bit items of the window's property `property` of type `type`
// (e.g. "WM_STATE", "CARDINAL"); empty when it has none of that type.
std::vector<long> property_items(Display* dpy, Window window, const char* property, const char* type);

// Waits up to `timeout` until a window manager runs: some client redirects
// the root's map and configure requests to itself, which only one may do.
bool wait_for_window_manager(Display* dpy, std::chrono::milliseconds timeout);

// Lets this process's user connect to `display` without a cookie, as xhost
// grants it (server-interpreted local user). xhost itself connects with the
// cookie in the file `xauthority` (none when empty), run through `as`, a
// command prefix such as setpriv, where only another user is admitted yet.
// Waits up to `timeout` for the server to answer. Throws std::runtime_error,
// with what xhost printed, when it cannot. `work_dir` keeps xhost's stderr.
void admit_local_user(const std::string& display, const std::string& xauthority, const std::string& work_dir,
                      std::chrono::milliseconds timeout, const std::vector<std::string>& as = {});

// Waits up to `timeout`, while `manager` runs, until a window manager runs
// on `display`; throws std::runtime_error naming it `name`, with what it
// wrote to `stderr_path`, when none does.
void await_window_manager(Child& manager, const std::string& display, const std::string& name,
                          const std::string& stderr_path, std::chrono::milliseconds timeout);

// Starts evilwm (`program`) on `display`, its stderr in `stderr_path`, and
// waits up to `timeout` until it manages windows. Throws std::runtime_error,
// with what it printed, when it does not.
Child start_evilwm(const std::string& program, const std::string& display, const std::string& stderr_path,
                   std::chrono::milliseconds timeout);

// Sends WM_DELETE_WINDOW the way a window manager asks a client to close.
void send_delete_window(Display* dpy, Window window);

// Asks the window manager to close the window (EWMH _NET_CLOSE_WINDOW), as
// a taskbar or a shell's overview does; the manager then closes it its way.
void send_net_close_window(Display* dpy, Window window);
