/* A plain GLX client: opens a window, draws one frame and shows it.
 * Expected: it prints "shown" and ends with status 0.
 * Build: cc glx_client.c -o glx_client -lGL -lX11 */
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
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    glXSwapBuffers(dpy, w);
    glFinish();
    printf("shown\n");
    return 0;
}
