/*
 * Opens its own connection to a display, makes a GLX context current on an unmapped window there
 * and reads the renderer and version strings from it. The logging function prints that text to
 * stdout on its first successful call and does nothing afterwards, even for another display.
 */
#include "gl_info.h"

#include "x_connection.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <iostream>
#include <stdexcept>

std::string gl_renderer(const std::string& display, bool direct)
{
    const XConnection connection(XOpenDisplay(display.c_str()));
    Display* dpy = connection.get();
    if (dpy == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    XVisualInfo* visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (visual == nullptr) {
        throw std::runtime_error("no double-buffered RGBA visual with depth on " + display);
    }
    const Window root = RootWindow(dpy, visual->screen);
    XSetWindowAttributes wa{};
    // A window whose visual differs from its parent's needs a colormap of that same visual, or the
    // server answers BadMatch.
    wa.colormap = XCreateColormap(dpy, root, visual->visual, AllocNone);
    // Never mapped: a context only needs a drawable to be made current.
    const Window window =
        XCreateWindow(dpy, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual, CWColormap, &wa);
    GLXContext context = glXCreateContext(dpy, visual, nullptr, direct ? True : False);
    std::string result;
    // `result` stays empty if either step fails. On success it holds at least " / ", so emptiness
    // alone marks failure below.
    if (context != nullptr && glXMakeCurrent(dpy, window, context) == True) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        result = std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
        // Released first, since GLX puts off destroying a context that is still current.
        glXMakeCurrent(dpy, None, nullptr);
    }
    if (context != nullptr) {
        glXDestroyContext(dpy, context);
    }
    XDestroyWindow(dpy, window);
    XFreeColormap(dpy, wa.colormap);
    XFree(visual);
    // Thrown only after the clean-up, so a failure frees the same resources as a success.
    if (result.empty()) {
        throw std::runtime_error("no GL context could be made current on " + display);
    }
    return result;
}

void log_gl_renderer(const std::string& display)
{
    static bool logged = false;
    if (!logged) {
        std::cout << "GL_RENDERER / GL_VERSION: " << gl_renderer(display) << "\n";
        // Set after the print: if gl_renderer throws, the next call tries again.
        logged = true;
    }
}
