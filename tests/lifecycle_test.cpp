// How each program ends: closed by a window manager, on its own, or when
// there is no display to open.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x_window.h"

#include <filesystem>
#include <sys/wait.h>

namespace {

using Lifecycle = OnXvfb;

TEST_F(Lifecycle, ClosingTheWindowEndsTheViewerWithStatusZero)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    send_delete_window(dpy, window);
    const auto status = wait_for_exit(program, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 10 s after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status) << "; stderr:\n"
                                                                 << program_stderr();
}

TEST_F(Lifecycle, TheViewerKeepsRunningUntilClosed)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    EXPECT_FALSE(wait_for_exit(program, std::chrono::seconds(2)).has_value()) << "the viewer ended by itself";
}

TEST_F(Lifecycle, TheProbeExitsZeroAtOnce)
{
    start(probe_path());
    const auto status = wait_for_exit(program, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status) << "; stderr:\n"
                                                                 << program_stderr();
    EXPECT_EQ(program_stderr(), "");
}

// With DISPLAY unset there is nothing to connect to; GLUT must say so and
// fail, not crash.
class WithoutDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(WithoutDisplay, ExitsNonZeroWithGlutsMessage)
{
    const std::string dir = make_temp_dir("halvorinde-nodisplay-");
    const std::string program = std::string(GetParam()) == "viewer" ? viewer_path() : probe_path();
    Child child = spawn({program}, "", dir + "/stderr.txt");
    const auto status = wait_for_exit(child, std::chrono::seconds(10));
    kill_child(child);
    const std::string err = read_file(dir + "/stderr.txt");
    std::filesystem::remove_all(dir);

    ASSERT_TRUE(status.has_value()) << "still running 10 s without a display";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(err.find("freeglut"), std::string::npos) << "stderr: " << err;
    EXPECT_NE(err.find("failed to open display"), std::string::npos) << "stderr: " << err;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WithoutDisplay, ::testing::Values("viewer", "probe"));

} // namespace
