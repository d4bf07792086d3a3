// The sanitized programs end without GLUT's exit-time clean-up, so the leak
// check that LeakSanitizer would run at exit must still run. A preloaded
// library leaks one block of 4321 bytes at start; each way a program ends
// with status 0 must then end with LeakSanitizer's report and its failure
// status instead.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x_window.h"

#include <sys/wait.h>

namespace {

const std::vector<std::string> leaky = {"LD_PRELOAD=" HALVORINDE_LEAKY_PRELOAD_PATH};

using LeakCheck = OnXvfb;

void expect_leak_reported(int status, const std::string& stderr_text)
{
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the leak went unreported";
    EXPECT_NE(stderr_text.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << stderr_text;
    EXPECT_NE(stderr_text.find("4321 byte(s)"), std::string::npos) << stderr_text;
}

TEST_F(LeakCheck, RunsWhenTheProbeReturns)
{
    start(probe_path(), {}, leaky);
    const auto status = program.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 30 s";
    expect_leak_reported(*status, program_stderr());
}

TEST_F(LeakCheck, RunsWhenTheViewerIsClosed)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer({}, leaky));
    send_delete_window(dpy, window);
    const auto status = program.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 30 s after WM_DELETE_WINDOW";
    expect_leak_reported(*status, program_stderr());
}

} // namespace
