#include "window_manager.h"

#include "x_window.h"

#include <stdexcept>
#include <thread>

bool wait_for_window_manager(Display* dpy, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        XWindowAttributes root{};
        if (XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root) != 0 &&
            (root.all_event_masks & SubstructureRedirectMask) != 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void await_window_manager(Child& manager, const std::string& display, const std::string& name,
                          const std::string& stderr_path, std::chrono::milliseconds timeout)
{
    Display* dpy = open_display(display);
    const bool managing =
        wait_while_running(manager, timeout, [&] { return wait_for_window_manager(dpy, std::chrono::seconds(0)); });
    XCloseDisplay(dpy);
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
