// The viewer's window as the X server sees it: title, place, size and the
// GLX visual GLUT chose for the requested display mode. No window manager
// runs, so the requested geometry is applied exactly.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <GL/glx.h>

namespace {

using Window_ = OnXvfb;

void expect_window_at_start_place(Display* dpy, Window window)
{
    const WindowGeometry g = window_geometry(dpy, window);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 320);
}

TEST_F(Window_, HasTheTitlePositionAndSize)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    EXPECT_EQ(window_title(dpy, window), "Halvorinde");
    expect_window_at_start_place(dpy, window);
}

TEST_F(Window_, UsesADoubleBufferedRgbaVisualWithDepth)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(dpy, window, &attributes), 0);
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(dpy, VisualIDMask, &wanted, &count);
    ASSERT_NE(info, nullptr);
    int use_gl = 0;
    int rgba = 0;
    int double_buffer = 0;
    int depth_bits = 0;
    glXGetConfig(dpy, info, GLX_USE_GL, &use_gl);
    glXGetConfig(dpy, info, GLX_RGBA, &rgba);
    glXGetConfig(dpy, info, GLX_DOUBLEBUFFER, &double_buffer);
    glXGetConfig(dpy, info, GLX_DEPTH_SIZE, &depth_bits);
    XFree(info);
    EXPECT_TRUE(use_gl);
    EXPECT_TRUE(rgba);
    EXPECT_TRUE(double_buffer);
    EXPECT_GT(depth_bits, 0);
}

// GLUT takes -geometry first; the fixed position and size are set after it.
TEST_F(Window_, GeometryOnTheCommandLineIsOverridden)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer({"-geometry", "50x60+7+8"}));
    expect_window_at_start_place(dpy, window);
}

TEST_F(Window_, ArgumentsGlutDoesNotKnowAreIgnored)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer({"--foo", "bar", "-x"}));
    expect_window_at_start_place(dpy, window);
    const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(20));
    EXPECT_EQ(frame.comparison.mismatches, 0) << frame.comparison.first_mismatch;
}

} // namespace
