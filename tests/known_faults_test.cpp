// Faults of the GL stack below the programs, shown as they are so that a fix
// is noticed: each test passes while the fault is there and fails, saying
// so, once the stack draws the right picture.
//
// Mesa's software winsys (llvmpipe or softpipe through GLX on any X server
// without DRI) reads a window's size when its context is made current and
// after each swap, and at no other time: glViewport does not make it look
// again. A window resized between the two, as a tiling window manager does
// when it takes a new window in before the first frame, gets that frame
// drawn into a buffer of the old size, put at the window's top-left corner.
// The program's next frame is right, but none comes until the window is
// exposed again.
//
// Drawn: a window of 320x320 made current, resized to 640x480 and mapped
// before its first swap; first a plain GLX client that clears it to white,
// then the viewer, taken in by a window manager of the test's own that does
// what i3 does with a tiled window.
// Checked: the fault's picture, exactly, from the scene's numbers: only the
// top-left 320x320 is drawn, holding the lower-left 320x320 of the right
// frame (GL counts rows from the bottom); the rest is black. Then, after one
// expose, the right frame.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <csignal>

namespace {

constexpr int old_size = 320;
constexpr int new_width = 640;
constexpr int new_height = 480;

const char* const fixed =
    "the first frame after a resize before the first swap now fills the window: the GL stack no longer has the "
    "fault this test shows; make it expect the right picture and drop its entry in docs/known-faults.md";

// A plain white window, for the plain client: every pixel interior.
ExpectedFrame white()
{
    ExpectedFrame frame;
    frame.colour.width = new_width;
    frame.colour.height = new_height;
    frame.colour.pixels.assign(static_cast<std::size_t>(new_width) * new_height, Rgb{255, 255, 255});
    frame.kind.assign(frame.colour.pixels.size(), PixelKind::interior);
    frame.interior_count = static_cast<long>(frame.kind.size());
    return frame;
}

// Waits until the window shows `stale` or `right`; fails unless it is `stale`.
void expect_stale_not_right(Display* dpy, Window window, const ExpectedFrame& stale, const ExpectedFrame& right)
{
    const AwaitedOneOf shown = await_one_of(dpy, window, stale, right, std::chrono::seconds(20));
    ASSERT_NE(shown.shown, 2) << fixed;
    ASSERT_EQ(shown.shown, 1) << "the window shows neither the fault's picture nor the right one; against the fault's: "
                              << shown.against_first.first_mismatch << " (" << shown.against_first.mismatches
                              << " pixels off)";
}

class KnownFault : public OnXvfb {};

TEST_F(KnownFault, MesaDrawsTheFrameAfterAResizeBeforeTheFirstSwapAtTheOldSize)
{
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(dpy, DefaultScreen(dpy), attributes);
    ASSERT_NE(visual, nullptr);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), visual->visual, AllocNone);
    set.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    set.event_mask = ExposureMask;
    const Window plain = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, old_size, old_size, 0, visual->depth,
                                       InputOutput, visual->visual, CWColormap | CWBackPixel | CWEventMask, &set);
    GLXContext context = glXCreateContext(dpy, visual, nullptr, True);
    XFree(visual);
    ASSERT_TRUE(glXMakeCurrent(dpy, plain, context));
    XResizeWindow(dpy, plain, new_width, new_height);
    XMapWindow(dpy, plain);
    for (XEvent event{}; event.type != Expose || event.xexpose.count != 0;) {
        XNextEvent(dpy, &event);
    }
    glViewport(0, 0, new_width, new_height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(dpy, plain);
    glFinish();
    expect_stale_not_right(dpy, plain, drawn_into_a_smaller_buffer(white(), old_size, old_size), white());
    glXMakeCurrent(dpy, None, nullptr);
    glXDestroyContext(dpy, context);
}

// The manager, as i3 does with a window it tiles: the map request held until
// the window has its tile's size, then mapped. The viewer is stopped while
// that happens, so it finds the resize, the map and the expose waiting
// together, as it does under i3 when i3 is quicker than the viewer; freeglut
// then rightly draws once.
TEST_F(KnownFault, ViewerResizedByItsManagerBeforeItsFirstFrameShowsItAtTheOldSize)
{
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureRedirectMask);
    XSync(dpy, False);
    ASSERT_EQ(take_x_error(dpy), 0) << "another client manages the test's display";
    start(viewer_path());
    XEvent request{};
    while (request.type != MapRequest) {
        XNextEvent(dpy, &request);
    }
    const Window viewer = request.xmaprequest.window;
    ASSERT_EQ(kill(program.pid(), SIGSTOP), 0);
    XResizeWindow(dpy, viewer, new_width, new_height);
    XMapWindow(dpy, viewer);
    // Two round trips: the server has sent the viewer its events by the second.
    XSync(dpy, False);
    XSync(dpy, False);
    ASSERT_EQ(kill(program.pid(), SIGCONT), 0);
    const ExpectedFrame right = expected_frame(new_width, new_height);
    expect_stale_not_right(dpy, viewer, drawn_into_a_smaller_buffer(right, old_size, old_size), right);
    // What xrefresh does; the next frame is drawn at the window's size.
    XClearArea(dpy, viewer, 0, 0, 0, 0, True);
    XFlush(dpy);
    const AwaitedFrame repaired = await_frame(dpy, viewer, right, std::chrono::seconds(20));
    EXPECT_EQ(repaired.comparison.mismatches, 0) << "after an expose: " << repaired.comparison.first_mismatch;
}

} // namespace
