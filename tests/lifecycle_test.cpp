// How each program ends: closed by a window manager, on its own, or when
// there is no display to open.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x_window.h"

#include <sys/wait.h>

namespace {

using Lifecycle = OnXvfb;

TEST_F(Lifecycle, ClosingTheWindowEndsTheViewerWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    send_delete_window(dpy, window);
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 10 s after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status) << "; stderr:\n"
                                                                 << program_stderr();
}

TEST_F(Lifecycle, TheViewerKeepsRunningUntilClosed)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    EXPECT_FALSE(program.wait_for_exit(std::chrono::seconds(2)).has_value()) << "the viewer ended by itself";
}

TEST_F(Lifecycle, TheProbeExitsZeroAtOnce)
{
    start(probe_path());
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status) << "; stderr:\n"
                                                                 << program_stderr();
    if (!under_wine()) {
        // Wine's freeglut says on stderr that CreateDC("DISPLAY") failed, a
        // Wine difference: on Windows and X the probe prints nothing.
        EXPECT_EQ(program_stderr(), "");
    }
}

} // namespace
