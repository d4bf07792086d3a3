/*
 * Builds the window's visual and the GL context from the same framebuffer configuration, the first
 * one GLX returns, so that the two are compatible when made current. A failed check prints to
 * stderr and exits with status 1; otherwise the caller gets the open display with the context
 * current and the map request sent.
 */
#include "floor_window.h"

#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "floor: %s\n", what);
    std::exit(1);
}

} // namespace

FloorWindow open_floor_window(bool viewer_visual)
{
    FloorWindow w;
    w.dpy = XOpenDisplay(nullptr);
    if (w.dpy == nullptr) {
        fail("cannot open the display");
    }
    // The attributes GLUT asks for GLUT_RGB, plus GLUT_DOUBLE and GLUT_DEPTH
    // for the viewer; a depth size of 0 asks for nothing.
    // clang-format off
    const int config_attributes[] = {
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
        GLX_DOUBLEBUFFER, viewer_visual ? True : False,
        GLX_DEPTH_SIZE, viewer_visual ? 1 : 0,
        None,
    };
    // clang-format on
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(w.dpy, DefaultScreen(w.dpy), config_attributes, &count);
    if (configs == nullptr || count == 0) {
        fail("no GLX configuration for the display mode");
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(w.dpy, configs[0]);
    const Window root = RootWindow(w.dpy, visual->screen);

    XSetWindowAttributes attributes{};
    // The visual may differ from the root's, and then a colormap or border inherited from the
    // parent would make XCreateWindow fail with BadMatch; hence both are set here.
    attributes.colormap = XCreateColormap(w.dpy, root, visual->visual, AllocNone);
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    // Selected before mapping, so that the first MapNotify and Expose are not missed.
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    w.window = XCreateWindow(w.dpy, root, 100, 100, 320, 320, 1, visual->depth, InputOutput, visual->visual,
                             CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);

    XSizeHints size_hints{};
    size_hints.flags = USPosition | USSize;
    size_hints.x = 100;
    size_hints.y = 100;
    size_hints.width = 320;
    size_hints.height = 320;
    XSetWMNormalHints(w.dpy, w.window, &size_hints);
    XStoreName(w.dpy, w.window, "Halvorinde");
    w.delete_window = XInternAtom(w.dpy, "WM_DELETE_WINDOW", False);
    // With this a window manager's close arrives as a ClientMessage, instead of the connection
    // being cut.
    XSetWMProtocols(w.dpy, w.window, &w.delete_window, 1);

    w.context = glXCreateNewContext(w.dpy, configs[0], GLX_RGBA_TYPE, nullptr, True);
    if (w.context == nullptr) {
        fail("cannot create a GL context");
    }
    glXMakeContextCurrent(w.dpy, w.window, w.window, w.context);
    XMapWindow(w.dpy, w.window);
    XFlush(w.dpy);
    // Freed only now, since configs[0] was still needed for the context.
    XFree(visual);
    XFree(static_cast<void*>(configs));
    return w;
}
