// Indirect GLX (Xvfb +iglx, the client forced indirect) fails in one of two
// ways on the stacks measured, neither our programs' doing nor freeglut's
// (glxinfo shows the same):
// - Xvfb 21.1.7, Mesa 22.3 (Debian 12): the window opens and closes as it
//   should, but the server's GLX draws nothing and answers glGetString with
//   empty strings, for any client: the picture stays black.
// - Xvfb 21.1.16, Mesa 25.0 (Debian 13), and 21.1.25, 26.2 (unstable):
//   the server's GLX calls a null function pointer when the first indirect
//   context is made current; its SIGSEGV handler aborts the server. The
//   client's Xlib says the connection broke and calls exit(1) from inside
//   glXMakeCurrent. The programs end there with status 1, as a plain GLX
//   client does: they leave out freeglut's exit-time clean-up, which would
//   wait for ever on the lock that make-current still holds.
// Which one a stack does is seen first with a plain GLX client on a server
// of its own; the programs must then behave just so. A stack whose server
// answers must show the viewer's exact picture.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "gl_info.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::vector<std::string> indirect = {"LIBGL_ALWAYS_INDIRECT=1"};

enum class Stack {
    server_dies,     // of the first indirect context made current
    answers_nothing, // empty GL strings, a black picture
    answers,         // a GL version: indirect GLX works
};

// What the stack does with an indirect context, seen by a child process of
// this one that makes one current and reads the GL strings: a dying server
// ends or hangs only the child.
Stack observe_stack(const std::string& work_dir)
{
    XServer observed = start_xvfb(64, 64, {"+iglx"});
    const std::string answer_path = work_dir + "/answer.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        std::ofstream(answer_path) << gl_renderer(observed.display, false);
        _exit(0);
    }
    Child client = adopt_child(pid);
    // Room for a loaded machine: it returns as soon as the client ends.
    const auto client_status = client.wait_for_exit(std::chrono::seconds(30));
    client.kill();
    const bool client_done = client_status == 0;
    if (observed.process.wait_for_exit(std::chrono::seconds(client_done ? 0 : 5))) {
        return Stack::server_dies;
    }
    observed.process.end();
    if (!client_done) {
        const std::string how = client_status ? describe_wait_status(*client_status) : "it hangs";
        throw std::runtime_error("a plain indirect GLX client failed on a live server: " + how);
    }
    // gl_renderer's "GL_RENDERER / GL_VERSION"; an empty or missing
    // version is no answer.
    const std::string answer = read_file(answer_path);
    const std::string version = answer.substr(answer.find(" / ") + 3);
    std::cout << "indirect GL_RENDERER / GL_VERSION: " << answer << "\n";
    return version.empty() || version == "?" ? Stack::answers_nothing : Stack::answers;
}

class IndirectGlx : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack = observe_stack(work_dir);
        server = start_xvfb(640, 480, {"+iglx"});
    }

    void start(const std::string& path) { program = spawn({path}, server.display, work_dir + "/stderr.txt", indirect); }

    // Where the server dies: it aborts after its SIGSEGV, and the program
    // ends soon after with Xlib's message and status 1.
    void expect_server_crash_and_exit_1()
    {
        const auto server_status = server.process.wait_for_exit(std::chrono::seconds(20));
        ASSERT_TRUE(server_status.has_value()) << "the server survived the program's indirect context, not the test's";
        EXPECT_TRUE(WIFSIGNALED(*server_status) && WTERMSIG(*server_status) == SIGABRT)
            << "server: " << describe_wait_status(*server_status);
        const auto status = program.wait_for_exit(std::chrono::seconds(5));
        const std::string stderr_text = read_file(work_dir + "/stderr.txt");
        ASSERT_TRUE(status.has_value()) << "the program still runs 5 s after the server died; stderr:\n" << stderr_text;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe_wait_status(*status);
        EXPECT_NE(stderr_text.find("X connection to " + server.display + " broken"), std::string::npos) << "stderr:\n"
                                                                                                        << stderr_text;
    }

    // Ended in reverse: the program first, the folder last.
    TempDir work_folder{"halvorinde-indirect-"};
    const std::string work_dir = work_folder.path();
    Stack stack = Stack::answers;
    XServer server;
    XConnection connection;
    Display* dpy = nullptr; // connection's
    Child program;
};

TEST_F(IndirectGlx, ProbeOnThisStack)
{
    start(probe_path());
    if (stack == Stack::server_dies) {
        expect_server_crash_and_exit_1();
        return;
    }
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_wait_status(*status) << "; stderr:\n"
                                                                 << read_file(work_dir + "/stderr.txt");
}

// Where the server lives, the window opens, shows black or the exact
// picture as the server answers, and closes with status 0.
TEST_F(IndirectGlx, ViewerOnThisStack)
{
    start(viewer_path());
    if (stack == Stack::server_dies) {
        expect_server_crash_and_exit_1();
        return;
    }
    connection = open_display(server.display);
    dpy = connection.get();
    const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
    ASSERT_NE(window, 0U) << "no window; stderr:\n" << read_file(work_dir + "/stderr.txt");
    if (stack == Stack::answers) {
        const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(20));
        EXPECT_EQ(frame.comparison.mismatches, 0) << "the server's GLX answers but does not draw the scene";
    } else {
        // Long enough for the frame that direct rendering shows within 0.1 s.
        const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(5));
        EXPECT_NE(frame.comparison.mismatches, 0) << "indirect GLX draws the scene, but gives no GL version";
        EXPECT_EQ(static_cast<long>(frame.actual.pixels.size()), 320L * 320) << "the window was not grabbed";
        const auto lit = std::count_if(frame.actual.pixels.begin(), frame.actual.pixels.end(),
                                       [](Rgb p) { return p.r != 0 || p.g != 0 || p.b != 0; });
        EXPECT_EQ(lit, 0) << "indirect GLX draws something, but gives no GL version";
    }

    send_delete_window(dpy, window);
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 10 s after WM_DELETE_WINDOW";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_wait_status(*status);
}

} // namespace
