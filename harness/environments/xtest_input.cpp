/*
 * Turns windows and key names into XTest events, and syncs before returning so that the server has
 * handled them by then.
 */
#include "xtest_input.h"

#include "x_window.h"

#include <X11/extensions/XTest.h>
#include <stdexcept>

void point_at(Display* dpy, Window window)
{
    const WindowGeometry g = window_geometry(dpy, window);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), g.x + g.width / 2, g.y + g.height / 2, CurrentTime);
    XSync(dpy, False);
}

void press_keys(Display* dpy, const std::vector<std::string>& keys)
{
    // All names are looked up before any key goes down, so an unknown one throws with nothing
    // held. Alt_L, F4 goes down in that order and comes up F4, Alt_L.
    std::vector<KeyCode> codes;
    for (const std::string& key : keys) {
        const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(key.c_str()));
        if (code == 0) {
            throw std::runtime_error("the keyboard has no key " + key);
        }
        codes.push_back(code);
    }
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(dpy, *code, False, CurrentTime);
    }
    XSync(dpy, False);
}
