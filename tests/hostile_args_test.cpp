// Command lines a script might pass by mistake, for both programs. Each
// either runs normally (the viewer shows its picture and closes with status
// 0, the probe exits 0) or exits non-zero with a message on stderr. None may
// die on a signal, hang, or fail without a word.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <ostream>
#include <sys/wait.h>
#include <tuple>

namespace {

struct HostileArgs {
    const char* name = nullptr;
    std::vector<std::string> args;
    bool runs = false; // false: GLUT must refuse it with a message
};

std::ostream& operator<<(std::ostream& out, const HostileArgs& h)
{
    return out << h.name;
}

std::vector<HostileArgs> hostile_args()
{
    return {
        {"display_without_value", {"-display"}, false},
        // Display numbers are picked by Xvfb from 0 upwards; none reaches this one.
        {"display_that_does_not_exist", {"-display", ":99999999"}, false},
        {"geometry_garbage", {"-geometry", "abc"}, true},
        {"geometry_huge", {"-geometry", "99999999x99999999"}, true},
        {"geometry_negative", {"-geometry", "-1x-1"}, true},
        {"argument_of_100000_chars", {std::string(100000, 'a')}, true},
        {"ten_thousand_arguments", std::vector<std::string>(10000, "arg"), true},
        {"bytes_not_utf8", {"\xff\xfe\xc3\x28", "-geometry", "\x80\x81"}, true},
        {"empty_argument", {""}, true},
    };
}

enum class Program { viewer, probe };

std::ostream& operator<<(std::ostream& out, Program p)
{
    return out << (p == Program::viewer ? "viewer" : "probe");
}

class Hostile : public OnXvfb, public ::testing::WithParamInterface<std::tuple<Program, HostileArgs>> {};

TEST_P(Hostile, RunsNormallyOrFailsWithAMessage)
{
    const auto& [which, hostile] = GetParam();
    start(which == Program::viewer ? viewer_path() : probe_path(), hostile.args);

    if (which == Program::viewer && hostile.runs) {
        window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
        ASSERT_NE(window, 0U) << "no window; stderr:\n" << program_stderr();
        const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(20));
        EXPECT_EQ(frame.comparison.mismatches, 0) << frame.comparison.first_mismatch;
        send_delete_window(dpy, window);
    }
    const auto status = wait_for_exit(program, std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "still running after 20 s";
    ASSERT_FALSE(WIFSIGNALED(*status)) << describe_status(*status) << "; stderr:\n" << program_stderr();
    ASSERT_TRUE(WIFEXITED(*status));
    if (hostile.runs) {
        EXPECT_EQ(WEXITSTATUS(*status), 0) << "stderr:\n" << program_stderr();
    } else {
        EXPECT_NE(WEXITSTATUS(*status), 0);
        EXPECT_NE(program_stderr().find("freeglut"), std::string::npos) << "stderr:\n" << program_stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Hostile,
                         ::testing::Combine(::testing::Values(Program::viewer, Program::probe),
                                            ::testing::ValuesIn(hostile_args())),
                         [](const ::testing::TestParamInfo<std::tuple<Program, HostileArgs>>& info) {
                             return std::string(std::get<0>(info.param) == Program::viewer ? "viewer_" : "probe_") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
