/* Prints the default screen Xlib chose for DISPLAY and its root window.
 * Expected: XOpenDisplay fails ("no display") for a display or screen
 * number outside 0..INT_MAX.  Build: cc screen.c -o screen -lX11 */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void)
{
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        printf("no display\n");
        return 1;
    }
    printf("screen %d of %d\n", DefaultScreen(dpy), ScreenCount(dpy));
    printf("root 0x%lx\n", RootWindow(dpy, DefaultScreen(dpy)));
    return 0;
}
