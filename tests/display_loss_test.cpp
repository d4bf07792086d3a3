// The X server dies under a running viewer. GLUT must notice and end the
// process with a failure status: not hang, not crash on a signal, and leave
// no process behind.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

using DisplayLoss = OnXvfb;

TEST_F(DisplayLoss, EndsTheViewerWithinFiveSecondsWithAFailureStatus)
{
    // Orphans of the viewer would be handed to us, so none can hide.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    ASSERT_EQ(await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(20)).comparison.mismatches, 0);

    // Our own connection goes first: Xlib would end this test on its loss.
    connection.reset();
    dpy = nullptr;
    ASSERT_EQ(kill(server.process.pid(), SIGKILL), 0);
    const auto killed = std::chrono::steady_clock::now();
    server.process.kill();

    const auto status = program.wait_for_exit(std::chrono::seconds(5));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 5 s after its display died";
    std::cout << "the viewer ended " << took.count() << " ms after the display died: " << describe_status(*status)
              << "\n";
    EXPECT_TRUE(WIFEXITED(*status)) << describe_status(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(program_stderr(), "") << "failed without a word";

    int ignored = 0;
    errno = 0;
    EXPECT_EQ(waitpid(-1, &ignored, WNOHANG), -1) << "a process was left behind";
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
