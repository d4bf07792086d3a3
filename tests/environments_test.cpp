// Both programs in the display environments users run them in, beyond a
// bare Xvfb with llvmpipe: other Mesa drivers, X over TCP as `ssh -X`
// gives it, a nested server, a VNC server, X window managers (evilwm, i3
// floating the window, xfwm4) and the Wayland compositors of desktops with
// Xwayland (weston, mutter, KWin, sway); see harness/display_environment.cpp.
// In each: the picture at the start size and after a resize, the window's
// title, size and place, closing it as that environment closes windows, and
// the probe. Each test first checks that it runs where it says, by what the
// server or the connection to it shows, so that a plain Xvfb standing in for
// an environment fails them.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "display_environment.h"
#include "gl_info.h"
#include "tcp_forward.h"
#include "viewer_fixture.h"
#include "window_manager.h"
#include "x_window.h"
#include "xtest_input.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>

// Names the environment in gtest's messages instead of dumping its bytes.
// NOLINTNEXTLINE(misc-use-anonymous-namespace): gtest finds PrintTo by argument-dependent lookup
void PrintTo(const DisplayEnvironment& environment, std::ostream* out)
{
    *out << environment.name;
}

namespace {

class InEnvironment : public ::testing::TestWithParam<DisplayEnvironment> {
protected:
    void SetUp() override
    {
        environment = GetParam().start(work_dir);
        connection = open_display(environment.x_display);
        dpy = connection.get();
        ASSERT_NO_FATAL_FAILURE(expect_where_it_says());
    }

    void expect_where_it_says()
    {
        const DisplayEnvironment& expected = GetParam();
        ASSERT_FALSE(expected.evidence.empty() && *expected.renderer == '\0')
            << "the table names nothing that tells this environment from a plain Xvfb";
        std::string faults = evidence_faults(environment, expected.evidence, "\n");
        if (*expected.renderer != '\0') {
            // What a client with the environment's settings gets, so a silent
            // fall-back to the default driver is noticed.
            for (const std::string& entry : environment.client_env) {
                const auto equals = entry.find('=');
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
            const std::string renderer = gl_renderer(environment.display);
            if (renderer.find(expected.renderer) == std::string::npos) {
                faults += "\nthe renderer is " + renderer + ", not " + expected.renderer;
            }
        }
        ASSERT_EQ(faults, "") << "this is not " << expected.name;
    }

    void start(const std::string& path)
    {
        if (!environment.forward_log.empty()) {
            forwarded_before = accepted_connections(environment.forward_log).size();
        }
        program = spawn({path}, environment.display, work_dir + "/stderr.txt", environment.client_env);
    }

    // Where the display is a TCP forward, the program's own connection went
    // through it: no other client uses the forward while the program runs.
    void expect_connected_through_forward()
    {
        if (!environment.forward_log.empty()) {
            EXPECT_GT(accepted_connections(environment.forward_log).size(), forwarded_before)
                << "the program did not connect through the TCP forward; its log:\n"
                << read_file(environment.forward_log);
        }
    }

    void start_viewer()
    {
        start(viewer_path());
        window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(30));
        ASSERT_NE(window, 0U) << "no window titled \"Halvorinde\"; the viewer's stderr:\n" << program_stderr();
        expect_connected_through_forward();
    }

    void expect_frame(int width, int height, long min_interior)
    {
        expect_frame(expected_frame(width, height), min_interior);
    }

    void expect_frame(const ExpectedFrame& expected, long min_interior)
    {
        const int width = expected.colour.width;
        const int height = expected.colour.height;
        const AwaitedFrame frame = await_frame(dpy, window, expected, std::chrono::seconds(30));
        EXPECT_GE(frame.comparison.interior_compared, min_interior) << width << "x" << height;
        EXPECT_EQ(frame.comparison.mismatches, 0)
            << width << "x" << height << ": " << frame.comparison.first_mismatch << "; stderr:\n"
            << program_stderr();
    }

    // The picture at the window's first size: 320 x 320, or under a tiling
    // manager the tile it was given before it was mapped. There the first
    // frame may be the one Mesa's software winsys draws into a buffer of the
    // size before (tests/known_faults_test.cpp), and no second frame comes
    // by itself; one expose, as xrefresh gives, must then bring the right one.
    void expect_first_picture()
    {
        if (GetParam().placement != Placement::tiled) {
            expect_frame(320, 320, 17000);
            return;
        }
        const WindowGeometry tile = window_geometry(dpy, window);
        const ExpectedFrame right = expected_frame(tile.width, tile.height);
        const ExpectedFrame stale = drawn_into_a_smaller_buffer(right, 320, 320);
        if (await_one_of(dpy, window, right, stale, std::chrono::seconds(30)).shown == 2) {
            XClearArea(dpy, window, 0, 0, 0, 0, True);
            XFlush(dpy);
        }
        expect_frame(right, right.interior_count / 2);
    }

    // Status 0 within 10 s.
    void expect_clean_exit(const char* what)
    {
        const auto status = program.wait_for_exit(std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value()) << what;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_wait_status(*status) << "; stderr:\n"
                                                                     << program_stderr();
    }

    std::string program_stderr() const { return read_file(work_dir + "/stderr.txt"); }

    void expect_tile_and_a_new_one(Window frame);

    // Ended in reverse: the program first, the folder last.
    TempDir work_folder{"halvorinde-environment-"};
    const std::string work_dir = work_folder.path();
    RunningEnvironment environment;
    XConnection connection;
    Display* dpy = nullptr; // connection's
    Child program;
    Window window = 0;
    size_t forwarded_before = 0;
};

// The window's top-level ancestor: a manager's frame, or the window itself.
Window top_level(Display* dpy, Window window)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(dpy, window, &root, &parent, &children, &count) == 0) {
            return window;
        }
        XFree(children);
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

// The window's WM_STATE as a window manager set it; -1 when there is none.
long wm_state(Display* dpy, Window window)
{
    const std::vector<long> state = property_items(dpy, window, "WM_STATE", "WM_STATE");
    return state.empty() ? -1 : state.front();
}

// The borders a manager says it added around the window (_NET_FRAME_EXTENTS:
// left, right, top, bottom); empty when it says nothing.
std::vector<long> frame_extents(Display* dpy, Window window)
{
    std::vector<long> extents = property_items(dpy, window, "_NET_FRAME_EXTENTS", "CARDINAL");
    return extents.size() == 4 ? extents : std::vector<long>{};
}

// A frame in X (the window reparented into another), or one a compositor
// draws around it and declares: KWin 6.7 no longer reparents.
bool framed(Display* dpy, Window window, Window frame)
{
    const std::vector<long> extents = frame_extents(dpy, window);
    return frame != window || std::any_of(extents.begin(), extents.end(), [](long width) { return width > 0; });
}

struct Corner {
    int x = 0;
    int y = 0;
};

// Where a manager's frame shows its outer corner, relative to the root: the
// window's place less the borders the manager says it added
// (_NET_FRAME_EXTENTS), or the frame window's corner when it says nothing.
// mutter's frame window is larger than what shows, by invisible borders
// that take the pointer for resizing.
Corner frame_corner(Display* dpy, Window window, Window frame)
{
    const std::vector<long> extents = frame_extents(dpy, window);
    Corner corner;
    if (!extents.empty()) {
        Window child = 0;
        XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &corner.x, &corner.y, &child);
        corner.x -= static_cast<int>(extents[0]);
        corner.y -= static_cast<int>(extents[2]);
    } else {
        const WindowGeometry place = window_geometry(dpy, frame);
        corner = {place.x, place.y};
    }
    return corner;
}

// Under a tiling manager the window's frame fills the one tile of the empty
// screen; a second window then takes half of it, and the viewer's picture
// follows its smaller tile, as it follows any resize.
void InEnvironment::expect_tile_and_a_new_one(Window frame)
{
    EXPECT_EQ(wm_state(dpy, window), NormalState) << "the window manager did not take the window in";
    EXPECT_TRUE(framed(dpy, window, frame)) << "the window manager did not frame the window";
    const WindowGeometry screen = window_geometry(dpy, DefaultRootWindow(dpy));
    const WindowGeometry tile = window_geometry(dpy, frame);
    EXPECT_EQ(tile.x, 0);
    EXPECT_EQ(tile.y, 0);
    EXPECT_EQ(tile.width, screen.width);
    EXPECT_EQ(tile.height, screen.height);
    const WindowGeometry first = window_geometry(dpy, window);
    const Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(dpy, other, "another window");
    XMapWindow(dpy, other);
    XFlush(dpy);
    const WindowGeometry halved = await_geometry(
        dpy, window, [&](const WindowGeometry& g) { return g.width != first.width; }, std::chrono::seconds(20));
    ASSERT_LT(halved.width, first.width) << "the viewer's tile did not shrink for a second window";
    const ExpectedFrame at_half = expected_frame(halved.width, halved.height);
    expect_frame(at_half, at_half.interior_count / 2);
    XDestroyWindow(dpy, other);
    XFlush(dpy);
}

TEST_P(InEnvironment, ViewerShowsTheSceneAtStartAndAfterAResize)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    EXPECT_EQ(window_title(dpy, window), "Halvorinde");
    expect_first_picture();
    const Placement placement = GetParam().placement;
    const Window frame = top_level(dpy, window);
    if (placement == Placement::tiled) {
        expect_tile_and_a_new_one(frame);
        return;
    }
    const WindowGeometry size = window_geometry(dpy, window);
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 320);
    if (placement == Placement::frame_corner || placement == Placement::by_manager) {
        EXPECT_TRUE(framed(dpy, window, frame)) << "the window manager did not frame the window";
    }
    if (placement == Placement::by_manager || placement == Placement::centred) {
        EXPECT_EQ(wm_state(dpy, window), NormalState) << "the window manager did not take the window in";
    }
    if (placement == Placement::centred) {
        // Twice the offset, within one: an odd difference has no whole middle.
        // Sway centres a floating window only after it shows: looked at
        // again as it moves.
        const WindowGeometry screen = window_geometry(dpy, DefaultRootWindow(dpy));
        const auto centred = [&](const WindowGeometry& g) {
            return std::abs(2 * g.x - (screen.width - g.width)) <= 1 &&
                   std::abs(2 * g.y - (screen.height - g.height)) <= 1;
        };
        const WindowGeometry place = await_geometry(dpy, frame, centred, std::chrono::seconds(20));
        EXPECT_NEAR(2 * place.x, screen.width - place.width, 1) << "frame " << place.width << " wide";
        EXPECT_NEAR(2 * place.y, screen.height - place.height, 1) << "frame " << place.height << " high";
    } else if (placement == Placement::frame_corner) {
        const Corner corner = frame_corner(dpy, window, frame);
        EXPECT_EQ(corner.x, 100);
        EXPECT_EQ(corner.y, 100);
    } else if (placement == Placement::client) {
        // The outer corner, border included, relative to the root.
        const WindowGeometry place = window_geometry(dpy, window);
        EXPECT_EQ(place.x, 100);
        EXPECT_EQ(place.y, 100);
    }
    ASSERT_TRUE(resize_window(dpy, window, 640, 320, std::chrono::seconds(20)));
    expect_frame(640, 320, 18000);
}

TEST_P(InEnvironment, ClosingTheWindowEndsTheViewerWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    // Closed once it shows its picture, as a user would.
    expect_first_picture();
    switch (GetParam().closing) {
    case Closing::delete_window:
        send_delete_window(dpy, window);
        break;
    case Closing::window_manager_key:
        point_at(dpy, window);
        press_keys(dpy, GetParam().close_keys);
        break;
    case Closing::net_close_window:
        send_net_close_window(dpy, window);
        break;
    case Closing::manager_command: {
        ASSERT_TRUE(run_succeeds(environment.close_command, environment.display, std::chrono::seconds(10),
                                 work_dir + "/close-stderr.txt", environment.client_env))
            << environment.close_command.front() << " failed: " << read_file(work_dir + "/close-stderr.txt");
        break;
    }
    }
    expect_clean_exit("the viewer still runs 10 s after being closed");
}

TEST_P(InEnvironment, ProbeExitsZero)
{
    start(probe_path());
    expect_clean_exit("the probe still runs after 10 s");
    EXPECT_EQ(program_stderr(), "");
    expect_connected_through_forward();
}

INSTANTIATE_TEST_SUITE_P(Environments, InEnvironment, ::testing::ValuesIn(working_environments()),
                         [](const ::testing::TestParamInfo<DisplayEnvironment>& info) { return info.param.name; });

} // namespace
