// Looking at and handling the program's window from outside, as a user's
// window system would, through Xlib.
#pragma once

#include "image.h"
#include "x_connection.h"

#include <X11/Xlib.h>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Opens a connection to `display` and installs an error handler that
// records protocol errors instead of ending the process. Throws
// std::runtime_error when the display cannot be opened.
XConnection open_display(const std::string& display);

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

// Waits until `deadline` for an event of `type` about `window` (one the
// connection selected) and takes it off the queue; none when none came.
// Xlib's queue is looked at before the socket is polled: an event read in
// with a reply waits there, and the socket then shows nothing.
std::optional<XEvent> await_window_event(Display* dpy, Window window, int type,
                                         std::chrono::steady_clock::time_point deadline);

// Looks at the window's geometry until `wanted` holds of it or `timeout`
// passes, woken by each ConfigureNotify of the window; returns the last
// geometry seen. For a window manager that places or sizes a window after
// it shows, as well as for a resize.
WindowGeometry await_geometry(Display* dpy, Window window, const std::function<bool(const WindowGeometry&)>& wanted,
                              std::chrono::milliseconds timeout);

// Resizes the window and waits up to `timeout` until the server reports the new size.
bool resize_window(Display* dpy, Window window, int width, int height, std::chrono::milliseconds timeout);

// The 32-bit items of the window's property `property` of type `type`
// (e.g. "WM_STATE", "CARDINAL"); empty when it has none of that type.
std::vector<long> property_items(Display* dpy, Window window, const char* property, const char* type);

// Sends `to`, for the clients that selected `mask` there, a ClientMessage
// of `type` about `window` with the 32-bit items l0 and l1.
void send_client_message(Display* dpy, Window to, long mask, Window window, const char* type, long l0, long l1);

// Sends WM_DELETE_WINDOW the way a window manager asks a client to close.
void send_delete_window(Display* dpy, Window window);
