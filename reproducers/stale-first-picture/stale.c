/* Resizes a GLX window before its first swap, as a tiling window manager
 * does, clears it white and prints two of its pixels.
 * Expected: "top left ffffff, bottom right ffffff".
 * Build: cc stale.c -o stale -lGL -lX11 */
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    XSetWindowAttributes swa = {.event_mask = ExposureMask,
                                .colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), vi->visual, AllocNone)};
    Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 320, 320, 0, vi->depth, InputOutput, vi->visual,
                             CWColormap | CWEventMask, &swa);
    glXMakeCurrent(dpy, w, glXCreateContext(dpy, vi, NULL, True));
    XResizeWindow(dpy, w, 640, 480); /* before the first swap */
    XMapWindow(dpy, w);
    for (XEvent e = {0}; e.type != Expose;)
        XNextEvent(dpy, &e);
    glViewport(0, 0, 640, 480);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(dpy, w);
    glFinish();
    XImage *im = XGetImage(dpy, w, 0, 0, 640, 480, AllPlanes, ZPixmap);
    printf("top left %06lx, bottom right %06lx\n", XGetPixel(im, 10, 10) & 0xffffff, XGetPixel(im, 600, 440) & 0xffffff);
    return 0;
}
