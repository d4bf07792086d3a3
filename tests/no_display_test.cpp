// Both programs with no display to open: GLUT must say so and fail, not
// crash.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"

#include <filesystem>
#include <ostream>
#include <sys/wait.h>

namespace {

enum class Program { viewer, probe };

// The name the test's title shows: never a pointer, which changes from
// build to build.
void PrintTo(Program which, std::ostream* out)
{
    *out << (which == Program::viewer ? "viewer" : "probe");
}

// DISPLAY is unset: there is nothing to connect to.
class WithoutDisplay : public ::testing::TestWithParam<Program> {};

TEST_P(WithoutDisplay, ExitsNonZeroWithGlutsMessage)
{
    const TempDir dir("halvorinde-nodisplay-");
    const std::string program = GetParam() == Program::viewer ? viewer_path() : probe_path();
    Child child = spawn({program}, "", dir.path() + "/stderr.txt");
    const auto status = child.wait_for_exit(std::chrono::seconds(10));
    const std::string err = read_file(dir.path() + "/stderr.txt");

    ASSERT_TRUE(status.has_value()) << "still running 10 s without a display";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_NE(WEXITSTATUS(*status), 0);
    EXPECT_NE(err.find("freeglut"), std::string::npos) << "stderr: " << err;
    EXPECT_NE(err.find("failed to open display"), std::string::npos) << "stderr: " << err;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WithoutDisplay, ::testing::Values(Program::viewer, Program::probe),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return ::testing::PrintToString(info.param);
                         });

} // namespace
