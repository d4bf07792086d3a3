// Preloaded (LD_PRELOAD) into a probe or its floor by halvorinde-bench:
// appends to the file that HALVORINDE_PHASE_STAMPS names the
// CLOCK_MONOTONIC time, in nanoseconds, at which each boundary call returns:
//
//   display  XOpenDisplay (ours: inside glutInit)
//   window   XCreateWindow
//   current  glXMakeCurrent or glXMakeContextCurrent with a context
//   mapped   an Xlib event call returning a MapNotify (ours: the wait
//            glutCreateWindow makes with XPeekIfEvent; the floor makes
//            none)
//
// and, when a GL context is made current, "renderer" and its GL_RENDERER,
// so that the bench sees which driver the program got. The same calls are
// caught in both, so that their phases are cut at the same places. One
// short write a stamp: a few microseconds in a run of tens of milliseconds.
// The caller keeps the first stamp of each name.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void append(const std::string& line)
{
    const char* path = std::getenv("HALVORINDE_PHASE_STAMPS");
    if (path == nullptr) {
        return;
    }
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (write(fd, line.data(), line.size()) < 0) {
            // Nothing to be done in the program's own call: the bench sees the stamp missing.
        }
        close(fd);
    }
}

void stamp(const char* name)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    append(std::string(name) + " " + std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) +
           "\n");
}

// glGetString where the program has no libOpenGL loaded (the floor probe
// makes no GL call, and a linker that drops unused libraries leaves it
// out): GLX hands out the entry point as well.
void* gl_get_string()
{
    void* found = dlsym(RTLD_DEFAULT, "glGetString");
    if (found != nullptr) {
        return found;
    }
    using GetProcAddress = void* (*)(const GLubyte*);
    const auto get_proc_address = reinterpret_cast<GetProcAddress>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
    return get_proc_address != nullptr ? get_proc_address(reinterpret_cast<const GLubyte*>("glGetString")) : nullptr;
}

void note_renderer()
{
    const auto get_string = reinterpret_cast<const GLubyte* (*)(GLenum)>(gl_get_string());
    const GLubyte* renderer = get_string != nullptr ? get_string(GL_RENDERER) : nullptr;
    append(std::string("renderer ") + (renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "?") + "\n");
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

Bool glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx)
{
    const Bool made = next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent")(dpy, drawable, ctx);
    if (made == True && ctx != nullptr) {
        stamp("current");
        note_renderer();
    }
    return made;
}

Bool glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx)
{
    const Bool made =
        next<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent")(dpy, draw, read, ctx);
    if (made == True && ctx != nullptr) {
        stamp("current");
        note_renderer();
    }
    return made;
}

} // extern "C"
