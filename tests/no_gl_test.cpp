// Displays on which no GL window can be had: both programs must end
// within a few seconds with GLUT's message and a failure status, not by a
// signal, so a script can rely on the probe's answer.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"

#include <X11/Xlib.h>
#include <filesystem>
#include <ostream>
#include <sys/wait.h>

namespace {

struct NoGlCase {
    const char* name = nullptr;
    std::vector<std::string> server; // the Xvfb command line, -displayfd aside
    std::vector<std::string> program_args;
    bool fill_server = false; // take every client slot before the program starts
};

const std::vector<std::string> plain_server = {"Xvfb", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"};

std::vector<std::string> server_with(std::vector<std::string> options)
{
    std::vector<std::string> args = plain_server;
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

std::vector<NoGlCase> cases()
{
    return {
        {"NoGlxExtension", server_with({"-extension", "GLX"}), {}, false},
        {"EightBitPseudoColour", {"Xvfb", "-screen", "0", "640x480x8", "-nolisten", "tcp", "-noreset"}, {}, false},
        {"ServerAtItsClientLimit", server_with({"-maxclients", "64"}), {}, true},
        // Xvfb allows no indirect contexts unless started with +iglx.
        {"IndirectWithoutIglx", plain_server, {"-indirect"}, false},
    };
}

enum class Program { viewer, probe };

// The names the test's title shows: never a pointer, which changes from
// build to build.
void PrintTo(const NoGlCase& c, std::ostream* out)
{
    *out << c.name;
}
void PrintTo(Program which, std::ostream* out)
{
    *out << (which == Program::viewer ? "viewer" : "probe");
}

class WithoutGl : public ::testing::TestWithParam<std::tuple<NoGlCase, Program>> {
protected:
    // Ended in reverse: the program first, the folder last.
    TempDir work_folder{"halvorinde-nogl-"};
    const std::string work_dir = work_folder.path();
    XServer server;
    std::vector<XConnection> fillers;
    Child program;
};

TEST_P(WithoutGl, ProgramExitsOneWithGlutsMessage)
{
    const auto& [c, which] = GetParam();
    server = start_x_server(c.server);
    if (c.fill_server) {
        while (Display* dpy = XOpenDisplay(server.display.c_str())) {
            fillers.emplace_back(dpy);
        }
        ASSERT_GT(fillers.size(), 50U) << "the server refused clients before its limit";
    }
    std::vector<std::string> argv = {which == Program::viewer ? viewer_path() : probe_path()};
    argv.insert(argv.end(), c.program_args.begin(), c.program_args.end());
    program = spawn(argv, server.display, work_dir + "/stderr.txt");
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    const std::string err = read_file(work_dir + "/stderr.txt");

    ASSERT_TRUE(status.has_value()) << "still running after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe_wait_status(*status) << "; stderr:\n"
                                                                 << err;
    EXPECT_NE(err.find("freeglut"), std::string::npos) << "stderr: " << err;
}

INSTANTIATE_TEST_SUITE_P(Displays, WithoutGl,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::Values(Program::viewer, Program::probe)),
                         [](const ::testing::TestParamInfo<std::tuple<NoGlCase, Program>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ::testing::PrintToString(std::get<1>(info.param));
                         });

} // namespace
