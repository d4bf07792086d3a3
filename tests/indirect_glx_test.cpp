// Indirect GLX (Xvfb +iglx, the client forced indirect), an expected
// failure of the stack on both releases, in two ways:
// - Debian 12 (Xvfb 21.1.7, Mesa 22.3): the window opens and closes as it
//   should, but the server's GLX draws nothing and answers glGetString with
//   empty strings, for any client (glxinfo too): the picture stays black.
// - Debian 13 (Xvfb 21.1.16, Mesa 25.0): the server's GLX calls a null
//   function pointer when the first indirect context is made current; its
//   SIGSEGV handler aborts the server. The client's Xlib then calls exit(1)
//   from inside glXMakeCurrent; freeglut's exit handler destroys the
//   context, and Mesa's GLX client waits for ever on a lock that
//   make-current still holds, so the programs never end.
// Neither is our programs' doing, nor freeglut's: glxinfo shows the same.
// The tests fail as soon as the stack behaves differently (draws, say).

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

const std::vector<std::string> indirect = {"LIBGL_ALWAYS_INDIRECT=1"};

// Whether this release's server dies of the first indirect context.
bool server_crashes_here()
{
    std::ifstream release("/etc/os-release");
    for (std::string line; std::getline(release, line);) {
        if (line == "VERSION_ID=\"13\"") {
            return true;
        }
    }
    return false;
}

class IndirectGlx : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = start_xvfb(640, 480, {"+iglx"});
        work_dir = make_temp_dir("halvorinde-indirect-");
    }

    void TearDown() override
    {
        kill_child(program);
        if (dpy != nullptr) {
            XCloseDisplay(dpy);
        }
        stop_xvfb(server);
        std::filesystem::remove_all(work_dir);
    }

    void start(const std::string& path) { program = spawn({path}, server.display, work_dir + "/stderr.txt", indirect); }

    // On Debian 13: the server aborts after its SIGSEGV, the program says the
    // connection broke and then hangs in its exit handlers.
    void expect_server_crash_and_hang()
    {
        Child watched{server.pid, {}};
        const auto server_status = wait_for_exit(watched, std::chrono::seconds(20));
        ASSERT_TRUE(server_status.has_value()) << "the server survived an indirect context: the stack changed";
        server.pid = -1;
        EXPECT_TRUE(WIFSIGNALED(*server_status) && WTERMSIG(*server_status) == SIGABRT)
            << "server: " << describe_wait_status(*server_status);
        EXPECT_FALSE(wait_for_exit(program, std::chrono::seconds(3)).has_value())
            << "the program now ends after losing the server: the stack changed; stderr:\n"
            << read_file(work_dir + "/stderr.txt");
        EXPECT_NE(read_file(work_dir + "/stderr.txt").find("broken"), std::string::npos);
    }

    Xvfb server;
    Display* dpy = nullptr;
    Child program;
    std::string work_dir;
};

TEST_F(IndirectGlx, ProbeOnThisReleasesStack)
{
    start(probe_path());
    if (server_crashes_here()) {
        expect_server_crash_and_hang();
        return;
    }
    const auto status = wait_for_exit(program, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_wait_status(*status) << "; stderr:\n"
                                                                 << read_file(work_dir + "/stderr.txt");
}

// On Debian 12: the window opens, stays black and closes with status 0.
TEST_F(IndirectGlx, ViewerOnThisReleasesStack)
{
    start(viewer_path());
    if (server_crashes_here()) {
        expect_server_crash_and_hang();
        return;
    }
    dpy = open_display(server.display);
    const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
    ASSERT_NE(window, 0U) << "no window; stderr:\n" << read_file(work_dir + "/stderr.txt");
    // Long enough for the frame that direct rendering shows within 0.1 s.
    const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(5));
    EXPECT_NE(frame.comparison.mismatches, 0) << "indirect GLX now draws the scene: the stack is fixed";
    EXPECT_EQ(static_cast<long>(frame.actual.pixels.size()), 320L * 320) << "the window was not grabbed";
    const auto lit = std::count_if(frame.actual.pixels.begin(), frame.actual.pixels.end(),
                                   [](Rgb p) { return p.r != 0 || p.g != 0 || p.b != 0; });
    EXPECT_EQ(lit, 0) << "indirect GLX now draws something";

    send_delete_window(dpy, window);
    const auto status = wait_for_exit(program, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 10 s after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_wait_status(*status);
}

} // namespace
