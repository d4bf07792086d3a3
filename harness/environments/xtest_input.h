// A user's pointer and keyboard, played through the XTest extension.
#pragma once

#include <X11/Xlib.h>
#include <string>
#include <vector>

// Moves the pointer to the middle of the window. Not on weston's Xwayland,
// which any XTest pointer event crashes.
void point_at(Display* dpy, Window window);

// Presses the keys (keysym names, e.g. "Control_L") in order, then releases
// them in reverse. Throws std::runtime_error for a key the keyboard lacks.
void press_keys(Display* dpy, const std::vector<std::string>& keys);
