// The probe's floor: the same window single-buffered, with a current GL
// context as GLUT makes one, waits until the window is mapped as
// glutCreateWindow does (under a window manager the map is the manager's
// round trip), then exit 0. A benchmark baseline only.

#include "floor_window.h"

int main()
{
    const FloorWindow w = open_floor_window(false);
    XEvent event{};
    do {
        XWindowEvent(w.dpy, w.window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    return 0;
}
