/* A client whose X error handler returns, as GTK's and Qt's do: any error
 * in place of the Generic Event Extension's QueryVersion then reaches
 * libXext.  Expected: it ends with status 0.
 * Build: cc handler.c -o handler -lXext -lX11 */
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <stdio.h>

static int ignore(Display *dpy, XErrorEvent *error)
{
    (void)dpy;
    printf("X error %d, ignored\n", error->error_code);
    return 0;
}

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    XSetErrorHandler(ignore);
    printf("MIT-SHM: %d\n", XShmQueryExtension(dpy));
    XCloseDisplay(dpy);
    return 0;
}
