#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <atomic>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <thread>

namespace {

// Xlib's default handler ends the process; a test wants to report instead.
// Xlib offers no user pointer for the handler, so the code lives here;
// atomic, as a test may drive a second connection from a thread.
std::atomic<int> last_error = 0;

// cppcheck-suppress constParameterCallback ; Xlib fixes the handler's type
int record_error(Display* /*dpy*/, XErrorEvent* event)
{
    last_error = event->error_code;
    return 0;
}

bool viewable(Display* dpy, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(dpy, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The innermost window titled `title` at or under `window`, mapped or not;
// None when there is none.
Window innermost_titled(Display* dpy, Window window, const std::string& title)
{
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(dpy, window, &root_return, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == None; ++i) {
            found = innermost_titled(dpy, children[i], title);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found == None && window_title(dpy, window) == title ? window : found;
}

Window find_titled(Display* dpy, Window under, const std::string& title)
{
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, under, &root_return, &parent, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (!viewable(dpy, children[i])) {
            continue;
        }
        found = find_titled(dpy, children[i], title);
        if (found == None && window_title(dpy, children[i]) == title) {
            // A window manager puts a top-level window into a frame of its
            // own, which may bear the window's title too (the frames mutter
            // draws through an X client of its own do), and may show before
            // the window inside is mapped: the innermost is the window, once
            // it shows.
            const Window inner = innermost_titled(dpy, children[i], title);
            found = inner == children[i] || viewable(dpy, inner) ? inner : None;
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Position of the lowest set bit and width of a colour mask.
int mask_shift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

std::uint8_t channel(unsigned long pixel, unsigned long mask)
{
    const unsigned long value = (pixel & mask) >> mask_shift(mask);
    const unsigned long max = mask >> mask_shift(mask);
    if (max == 0) {
        return 0; // a visual without this channel
    }
    return static_cast<std::uint8_t>(max == 255 ? value : value * 255 / max);
}

Rgb rgb_at(XImage* shot, int x, int y)
{
    const unsigned long pixel = XGetPixel(shot, x, y);
    return {channel(pixel, shot->red_mask), channel(pixel, shot->green_mask), channel(pixel, shot->blue_mask)};
}

} // namespace

XConnection open_display(const std::string& display)
{
    XConnection dpy(XOpenDisplay(display.c_str()));
    if (!dpy) {
        throw std::runtime_error("cannot open display " + display);
    }
    XSetErrorHandler(record_error);
    return dpy;
}

int take_x_error(Display* dpy)
{
    XSync(dpy, False);
    return last_error.exchange(0);
}

Window wait_for_window(Display* dpy, const std::string& title, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Window window = find_titled(dpy, DefaultRootWindow(dpy), title);
        if (window != None || std::chrono::steady_clock::now() >= deadline) {
            take_x_error(dpy); // a window may vanish while we look at it
            return window;
        }
        // No one event tells: a window mapped inside a manager's frame shows
        // the root nothing. The tree is looked at again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

WindowGeometry window_geometry(Display* dpy, Window window)
{
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return {};
    }
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

std::string window_title(Display* dpy, Window window)
{
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) == 0 || name == nullptr) {
        return {};
    }
    std::string title = name;
    XFree(name);
    return title;
}

Image grab_window(Display* dpy, Window window)
{
    const WindowGeometry g = window_geometry(dpy, window);
    if (g.width <= 0 || g.height <= 0) {
        return {};
    }
    XImage* shot = XGetImage(dpy, window, 0, 0, static_cast<unsigned int>(g.width), static_cast<unsigned int>(g.height),
                             AllPlanes, ZPixmap);
    if (shot == nullptr) {
        take_x_error(dpy);
        return {};
    }
    Image image = make_image(shot->width, shot->height);
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = rgb_at(shot, x, y);
        }
    }
    XDestroyImage(shot);
    return image;
}

Rgb pixel_at(Display* dpy, Window window, int x, int y)
{
    XImage* shot = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (shot == nullptr) {
        take_x_error(dpy);
        return {};
    }
    const Rgb rgb = rgb_at(shot, 0, 0);
    XDestroyImage(shot);
    return rgb;
}

std::optional<XEvent> await_window_event(Display* dpy, Window window, int type,
                                         std::chrono::steady_clock::time_point deadline)
{
    // Flushed first, so that each look below writes nothing: it takes the
    // queue, then what the socket holds, without blocking.
    XFlush(dpy);
    XEvent event{};
    while (XCheckTypedWindowEvent(dpy, window, type, &event) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            return std::nullopt;
        }
        pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
    }
    return event;
}

WindowGeometry await_geometry(Display* dpy, Window window, const std::function<bool(const WindowGeometry&)>& wanted,
                              std::chrono::milliseconds timeout)
{
    // The events chosen here are this connection's alone, and are put back
    // after. Chosen before the first look, so no change falls between.
    XWindowAttributes chosen{};
    XGetWindowAttributes(dpy, window, &chosen);
    XSelectInput(dpy, window, chosen.your_event_mask | StructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    WindowGeometry g = window_geometry(dpy, window);
    while (!wanted(g) && await_window_event(dpy, window, ConfigureNotify, deadline)) {
        g = window_geometry(dpy, window);
    }
    XSelectInput(dpy, window, chosen.your_event_mask);
    XSync(dpy, False);
    XEvent configured{};
    while (XCheckTypedWindowEvent(dpy, window, ConfigureNotify, &configured) != 0) {
    }
    take_x_error(dpy); // a window gone meanwhile
    return g;
}

bool resize_window(Display* dpy, Window window, int width, int height, std::chrono::milliseconds timeout)
{
    XResizeWindow(dpy, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    const auto has_size = [&](const WindowGeometry& g) { return g.width == width && g.height == height; };
    return has_size(await_geometry(dpy, window, has_size, timeout));
}

std::vector<long> property_items(Display* dpy, Window window, const char* property, const char* type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, property, False), 0, 1024, False,
                           XInternAtom(dpy, type, False), &actual, &format, &count, &left, &data) == Success &&
        data != nullptr && format == 32) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Xlib returns format-32 items as longs
        const auto* longs = reinterpret_cast<const long*>(data);
        items.assign(longs, longs + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    take_x_error(dpy); // a window gone meanwhile: no property, as for a missing one
    return items;
}

void send_client_message(Display* dpy, Window to, long mask, Window window, const char* type, long l0, long l1)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    XSendEvent(dpy, to, False, mask, &event);
    XFlush(dpy);
}

void send_delete_window(Display* dpy, Window window)
{
    send_client_message(dpy, window, NoEventMask, window, "WM_PROTOCOLS",
                        static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)), CurrentTime);
}
