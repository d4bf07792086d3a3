#include "window_manager.h"

#include "readiness.h"
#include "x_window.h"

#include <stdexcept>

namespace {

bool redirected(Display* dpy)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The root's events that a starting manager brings (its windows, its
// properties) wake the look; no event shows the redirect itself, so it is
// looked at every few milliseconds besides.
constexpr std::chrono::milliseconds redirect_recheck(5);

void watch_root(Display* dpy)
{
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask | PropertyChangeMask);
}

void drop_events(Display* dpy)
{
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
    }
}

} // namespace

void await_window_manager(Child& manager, const std::string& display, const std::string& name,
                          const std::string& stderr_path, std::chrono::milliseconds timeout)
{
    const XConnection dpy = open_display(display);
    watch_root(dpy.get());
    Signs signs;
    signs.fds.push_back(ConnectionNumber(dpy.get()));
    signs.recheck = redirect_recheck;
    const bool managing = wait_while_running(manager, timeout, signs, [&] {
        drop_events(dpy.get());
        return redirected(dpy.get());
    });
    if (!managing) {
        throw std::runtime_error(name + " did not start managing windows; its stderr:\n" + read_file(stderr_path));
    }
}

void send_net_close_window(Display* dpy, Window window)
{
    // Source indication 2: a pager, taskbar or other direct user action.
    send_client_message(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask | SubstructureRedirectMask, window,
                        "_NET_CLOSE_WINDOW", CurrentTime, 2);
}
