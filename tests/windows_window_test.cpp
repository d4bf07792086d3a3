// The Windows viewer's window under Wine, as far as Windows promises it:
// title "Halvorinde" and a client area of 320 x 320.
//
// Wine differs from Windows in where that client area shows: with no
// window manager, Wine maps only the client area as the X window and keeps
// the frame (border and caption) to itself. Windows puts the frame's top
// left corner at (100, 100), so the client area starts a frame's width to
// the right and a caption's height below it.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x_window.h"

namespace {

using WindowsWindow = OnXvfb;

TEST_F(WindowsWindow, HasTheTitleAndClientSizeAndSitsInsideItsFrameAtTheStartPlace)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    EXPECT_EQ(window_title(dpy, window), "Halvorinde");
    const WindowGeometry g = window_geometry(dpy, window);
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 320);
    // Frames are a few pixels wide and captions a few dozen high.
    EXPECT_GE(g.x, 100);
    EXPECT_LE(g.x, 100 + 16);
    EXPECT_GE(g.y, 100);
    EXPECT_LE(g.y, 100 + 64);
}

} // namespace
