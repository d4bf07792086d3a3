// The rig's waits on X events end when their event comes: one that Xlib
// has already read off the socket with a reply included, which poll on
// the socket cannot see; and a window manager's change that comes later
// is waited for and looked at again.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "x_window.h"
#include "xvfb.h"

#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Far longer than any of these waits takes when right, so that one that
// sleeps to its deadline shows plainly.
constexpr std::chrono::seconds patience(20);

class XEventWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = start_xvfb(640, 480);
        connection = open_display(server.display);
        dpy = connection.get();
        window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 100, 100, 0, 0, 0);
        XSelectInput(dpy, window, StructureNotifyMask);
        XSync(dpy, False);
    }

    XServer server;
    XConnection connection;
    Display* dpy = nullptr;
    Window window = None;
};

bool socket_readable(Display* dpy)
{
    pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
    return poll(&connection, 1, 0) > 0;
}

TEST_F(XEventWait, AnEventAlreadyInXlibsQueueEndsTheWaitAtOnce)
{
    XResizeWindow(dpy, window, 200, 100);
    // The sync's reply comes after the ConfigureNotify: Xlib has read both.
    XSync(dpy, False);
    ASSERT_EQ(XEventsQueued(dpy, QueuedAlready), 1);
    ASSERT_FALSE(socket_readable(dpy)) << "the fixture needs the event off the socket";
    const auto start = Clock::now();
    EXPECT_TRUE(await_window_event(dpy, window, ConfigureNotify, start + patience).has_value());
    EXPECT_LT(Clock::now() - start, patience / 4) << "the wait slept on the socket past a queued event";
    EXPECT_EQ(XEventsQueued(dpy, QueuedAlready), 0) << "the event was not taken off the queue";
}

TEST_F(XEventWait, AnEventStillOnTheSocketEndsTheWait)
{
    const XConnection other = open_display(server.display);
    XMoveWindow(other.get(), window, 50, 60);
    XFlush(other.get());
    const auto start = Clock::now();
    EXPECT_TRUE(await_window_event(dpy, window, ConfigureNotify, start + patience).has_value());
    EXPECT_LT(Clock::now() - start, patience / 4);
}

// Events of another type or window stay queued and do not end it.
TEST_F(XEventWait, OnlyTheAwaitedEventEndsTheWait)
{
    const Window sibling = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(dpy, sibling, StructureNotifyMask);
    XMapWindow(dpy, window);
    XResizeWindow(dpy, sibling, 20, 20);
    XSync(dpy, False);
    ASSERT_EQ(XEventsQueued(dpy, QueuedAlready), 2);
    const auto start = Clock::now();
    EXPECT_FALSE(await_window_event(dpy, window, ConfigureNotify, start + std::chrono::milliseconds(200)).has_value());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(XEventsQueued(dpy, QueuedAlready), 2);
}

// A manager of its own in a thread, on a connection of its own: it takes
// the window's next configure request and grants it, later than the
// request, as a window manager does.
class GrantingManager {
public:
    explicit GrantingManager(const std::string& display) : connection_(open_display(display))
    {
        Display* dpy = connection_.get();
        XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
        XSync(dpy, False);
        thread_ = std::thread([dpy] {
            // A ConfigureRequest names the parent it came through first.
            const auto request =
                await_window_event(dpy, DefaultRootWindow(dpy), ConfigureRequest, Clock::now() + patience);
            if (request) {
                const XConfigureRequestEvent& asked = request->xconfigurerequest;
                XResizeWindow(dpy, asked.window, static_cast<unsigned int>(asked.width),
                              static_cast<unsigned int>(asked.height));
                XFlush(dpy);
            }
        });
    }
    GrantingManager(const GrantingManager&) = delete;
    GrantingManager& operator=(const GrantingManager&) = delete;
    ~GrantingManager() { thread_.join(); }

private:
    XConnection connection_;
    std::thread thread_;
};

TEST_F(XEventWait, AResizeAManagerGrantsLaterIsWaitedFor)
{
    const GrantingManager manager(server.display);
    EXPECT_TRUE(resize_window(dpy, window, 300, 200, patience));
    const WindowGeometry g = window_geometry(dpy, window);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 200);
}

} // namespace
