// The programs end without GLUT's exit-time clean-up, but what the process
// left in the C library's buffers must still be written out: a preloaded
// library's line on stdout arrives in a pipe however the program ends.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "child_process.h"
#include "output_pipe.h"
#include "viewer_fixture.h"
#include "x_window.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>

namespace {

const std::string line = "a line from a preloaded library\n";

enum class Program { viewer, probe };
enum class Ending {
    by_itself,   // the probe returns from main
    closed,      // WM_DELETE_WINDOW, as a window manager closes it
    glut_failure // GLUT's own error and exit, after glutInit
};

struct ExitCase {
    const char* name = nullptr;
    Program program = Program::probe;
    Ending ending = Ending::by_itself;
    std::vector<std::string> args;
    int status = 0;
};

// The names the test's title shows, in place of the bytes.
void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExitOutput : public ::testing::TestWithParam<ExitCase> {
protected:
    // Ended in reverse: the program first, the folder last.
    TempDir work_folder{"halvorinde-exit-output-"};
    const std::string work_dir = work_folder.path();
    XServer server;
    XConnection connection;
    Display* dpy = nullptr; // connection's
    Child program;
};

TEST_P(ExitOutput, StdoutIsFlushedIntoAPipe)
{
    const ExitCase& c = GetParam();
    server = start_x_server({"Xvfb", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"});
    connection = open_display(server.display);
    dpy = connection.get();
    ASSERT_NE(dpy, nullptr);

    OutputPipe out;
    std::vector<std::string> argv = {c.program == Program::viewer ? viewer_path() : probe_path()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    program = spawn(argv, server.display, work_dir + "/stderr.txt",
                    {"LD_PRELOAD=" HALVORINDE_PRINTS_A_LINE_PRELOAD_PATH}, out.write_end());
    if (c.ending == Ending::closed) {
        const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
        ASSERT_NE(window, 0U) << "no window; stderr:\n" << read_file(work_dir + "/stderr.txt");
        send_delete_window(dpy, window);
    }
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    const std::string err = read_file(work_dir + "/stderr.txt");
    ASSERT_TRUE(status.has_value()) << "still running after 10 s; stderr:\n" << err;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status)
        << describe_wait_status(*status) << "; stderr:\n"
        << err;
    if (c.ending == Ending::glut_failure) {
        EXPECT_NE(err.find("freeglut"), std::string::npos) << "not GLUT's own failure; stderr:\n" << err;
    }
    EXPECT_EQ(out.read_to_end(std::chrono::seconds(5)), line);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitOutput,
    ::testing::Values(ExitCase{"ProbeReturns", Program::probe, Ending::by_itself, {}, 0},
                      ExitCase{"ViewerClosed", Program::viewer, Ending::closed, {}, 0},
                      // Xvfb allows no indirect context without +iglx: glutCreateWindow,
                      // after glutInit, ends the process with status 1. The other
                      // displays without GL fail inside glutInit, before the exit hook.
                      ExitCase{"ProbeIndirectWithoutIglx", Program::probe, Ending::glut_failure, {"-indirect"}, 1},
                      ExitCase{"ViewerIndirectWithoutIglx", Program::viewer, Ending::glut_failure, {"-indirect"}, 1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

} // namespace
