// The viewer's window opened straight on Xlib and GLX, the way GLUT opens
// it: a benchmark baseline only, never installed or shipped.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

struct FloorWindow {
    Display* dpy = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    Atom delete_window = 0;
};

// Opens the 320x320 window "Halvorinde" at (100, 100), maps it and makes a
// direct GL context current on it: double-buffered RGBA with depth for the
// viewer, single-buffered RGBA without depth for the probe. Ends the
// process with a message when the display or the visual is missing.
FloorWindow open_floor_window(bool viewer_visual);
