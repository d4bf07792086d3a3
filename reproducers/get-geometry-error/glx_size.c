/* A plain GLX client: opens a 64 x 64 window, makes a context current on it
 * and prints the viewport GL starts with, which is the drawable's size as
 * the GL library read it; then draws one frame and shows it.
 * Expected: "viewport 64 x 64", then "shown", status 0.
 * Build: cc glx_size.c -o glx_size -lGL -lX11 */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>

int main(void)
{
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    if (!vi)
        return 1;
    XSetWindowAttributes set = {0};
    set.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), vi->visual, AllocNone);
    set.event_mask = StructureNotifyMask;
    Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 64, 0, vi->depth, InputOutput, vi->visual,
                             CWColormap | CWEventMask, &set);
    XMapWindow(dpy, w);
    for (XEvent e = {0}; e.type != MapNotify;)
        XNextEvent(dpy, &e);
    glXMakeCurrent(dpy, w, glXCreateContext(dpy, vi, NULL, True));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    printf("viewport %d x %d\n", viewport[2], viewport[3]);
    fflush(stdout);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(dpy, w);
    glFinish();
    printf("shown\n");
    return 0;
}
