// A connection to an X display, closed by its owner.
#pragma once

#include <X11/Xlib.h>
#include <memory>

struct CloseDisplay {
    void operator()(Display* dpy) const { XCloseDisplay(dpy); }
};

using XConnection = std::unique_ptr<Display, CloseDisplay>;
