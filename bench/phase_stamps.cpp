// Preloaded (LD_PRELOAD) into a probe or its floor by halvorinde-bench:
// appends to the file that HALVORINDE_PHASE_STAMPS names the
// CLOCK_MONOTONIC time, in nanoseconds, at which each boundary call returns:
//
//   display  XOpenDisplay (ours: inside glutInit)
//   window   XCreateWindow
//   mapped   an Xlib event call returning a MapNotify (ours: the wait
//            glutCreateWindow makes with XPeekIfEvent; the floor's
//            XWindowEvent)
//
// The same calls are caught in both, so that their phases are cut at the
// same places. One short write a stamp: a few microseconds in a run of tens
// of milliseconds. The caller keeps the first stamp of each name.

#include <X11/Xlib.h>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void stamp(const char* name)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("HALVORINDE_PHASE_STAMPS");
    if (path == nullptr) {
        return;
    }
    const std::string line = std::string(name) + " " +
                             std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (write(fd, line.data(), line.size()) < 0) {
            // Nothing to be done in the program's own call: the bench sees the stamp missing.
        }
        close(fd);
    }
}

// The definition this one stands in front of.
template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void stamp_if_mapped(const XEvent* event)
{
    if (event->type == MapNotify) {
        stamp("mapped");
    }
}

using Predicate = Bool (*)(Display*, XEvent*, XPointer);

} // namespace

extern "C" {

Display* XOpenDisplay(const char* name)
{
    Display* dpy = next<Display* (*)(const char*)>("XOpenDisplay")(name);
    stamp("display");
    return dpy;
}

Window XCreateWindow(Display* dpy, Window parent, int x, int y, unsigned int width, unsigned int height,
                     unsigned int border_width, int depth, unsigned int window_class, Visual* visual,
                     unsigned long value_mask, XSetWindowAttributes* attributes)
{
    const Window window =
        next<Window (*)(Display*, Window, int, int, unsigned int, unsigned int, unsigned int, int, unsigned int,
                        Visual*, unsigned long, XSetWindowAttributes*)>("XCreateWindow")(
            dpy, parent, x, y, width, height, border_width, depth, window_class, visual, value_mask, attributes);
    stamp("window");
    return window;
}

int XNextEvent(Display* dpy, XEvent* event)
{
    const int result = next<int (*)(Display*, XEvent*)>("XNextEvent")(dpy, event);
    stamp_if_mapped(event);
    return result;
}

int XIfEvent(Display* dpy, XEvent* event, Predicate predicate, XPointer arg)
{
    const int result = next<int (*)(Display*, XEvent*, Predicate, XPointer)>("XIfEvent")(dpy, event, predicate, arg);
    stamp_if_mapped(event);
    return result;
}

int XPeekIfEvent(Display* dpy, XEvent* event, Predicate predicate, XPointer arg)
{
    const int result =
        next<int (*)(Display*, XEvent*, Predicate, XPointer)>("XPeekIfEvent")(dpy, event, predicate, arg);
    stamp_if_mapped(event);
    return result;
}

int XWindowEvent(Display* dpy, Window window, long mask, XEvent* event)
{
    const int result = next<int (*)(Display*, Window, long, XEvent*)>("XWindowEvent")(dpy, window, mask, event);
    stamp_if_mapped(event);
    return result;
}

int XMaskEvent(Display* dpy, long mask, XEvent* event)
{
    const int result = next<int (*)(Display*, long, XEvent*)>("XMaskEvent")(dpy, mask, event);
    stamp_if_mapped(event);
    return result;
}

} // extern "C"
