/* Clears a window to black, fills its middle with red through GLX, and prints
 * the colour the X server holds there and in a corner.
 * Expected: "middle 255 0 0, corner 0 0 0".  Build: cc glx_red.c -lGL -lX11 */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

static void show(Display *dpy, Window w, int x, int y, const char *what)
{
    XImage *image = XGetImage(dpy, w, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = XGetPixel(image, 0, 0);
    printf("%s %lu %lu %lu", what, (p & image->red_mask) >> 16, (p & image->green_mask) >> 8,
           p & image->blue_mask);
    XDestroyImage(image);
}

int main(void)
{
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 1, None};
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    XSetWindowAttributes set = {0};
    set.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), vi->visual, AllocNone);
    set.event_mask = StructureNotifyMask;
    Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 64, 64, 0, vi->depth, InputOutput,
                             vi->visual, CWColormap | CWEventMask, &set);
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
    show(dpy, w, 32, 32, "middle");
    show(dpy, w, 1, 1, ", corner");
    printf("\n");
    return 0;
}
