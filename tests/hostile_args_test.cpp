// Command lines a script might pass by mistake, for both programs. Each
// either runs normally (the viewer shows its picture and closes with status
// 0, the probe exits 0) or exits non-zero with a message on stderr. None may
// die on a signal, hang, or fail without a word.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "tcp_forward.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <iterator>
#include <optional>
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

// "viewer_" or "probe_" and the case's name.
template <typename Case> std::string case_name(const ::testing::TestParamInfo<std::tuple<Program, Case>>& info)
{
    return std::string(std::get<0>(info.param) == Program::viewer ? "viewer_" : "probe_") +
           std::get<1>(info.param).name;
}

class HostileRun : public OnXvfb {
protected:
    // The viewer's window shows the scene; then it is closed.
    void expect_scene_then_close()
    {
        window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
        ASSERT_NE(window, 0U) << "no window; stderr:\n" << program_stderr();
        const AwaitedFrame frame = await_frame(dpy, window, expected_frame(320, 320), std::chrono::seconds(20));
        EXPECT_EQ(frame.comparison.mismatches, 0) << frame.comparison.first_mismatch;
        send_delete_window(dpy, window);
    }

    // The program ends within 20 s, on no signal, with `exit_status`.
    void expect_exit(int& exit_status)
    {
        const auto status = program.wait_for_exit(std::chrono::seconds(20));
        ASSERT_TRUE(status.has_value()) << "still running after 20 s";
        ASSERT_FALSE(WIFSIGNALED(*status)) << describe_status(*status) << "; stderr:\n" << program_stderr();
        ASSERT_TRUE(WIFEXITED(*status));
        exit_status = WEXITSTATUS(*status);
    }
};

class Hostile : public HostileRun, public ::testing::WithParamInterface<std::tuple<Program, HostileArgs>> {};

TEST_P(Hostile, RunsNormallyOrFailsWithAMessage)
{
    const auto& [which, hostile] = GetParam();
    start(which == Program::viewer ? viewer_path() : probe_path(), hostile.args);

    if (which == Program::viewer && hostile.runs) {
        ASSERT_NO_FATAL_FAILURE(expect_scene_then_close());
    }
    int exit_status = -1;
    ASSERT_NO_FATAL_FAILURE(expect_exit(exit_status));
    if (hostile.runs) {
        EXPECT_EQ(exit_status, 0) << "stderr:\n" << program_stderr();
    } else {
        EXPECT_NE(exit_status, 0);
        EXPECT_NE(program_stderr().find("freeglut"), std::string::npos) << "stderr:\n" << program_stderr();
    }
}

// Display names, given with -display or in DISPLAY. Xlib wraps display and
// screen numbers beyond an int, and trusts what it gets: screen 2^31 crashes
// GLUT, display 2^32 + N opens display N. The programs refuse those names
// before GLUT sees them, in one line and with status 1; every other name
// reaches GLUT as before.
// In the names: {display} is the test's server (":N"), {number} its N,
// {tcp} a TCP forward to it on 127.0.0.1 (":M" with its host), {tcp_number} M.
enum class Outcome {
    runs,       // the window opens (the viewer shows its picture and closes with 0), the probe exits 0
    refused,    // "<program>: invalid display name '<refused>'" and status 1, nothing else
    glut_fails, // GLUT's own message and a non-zero status
    as_xlib     // runs where plain Xlib opens the -display value, else GLUT's message
};

struct DisplayCase {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> display; // DISPLAY: none when absent, the test's server when ""
    Outcome outcome = Outcome::runs;
    std::string refused; // the name the message quotes
};

std::ostream& operator<<(std::ostream& out, const DisplayCase& c)
{
    return out << c.name;
}

std::vector<DisplayCase> display_cases()
{
    // Names Xlib would wrap, each tried both ways.
    const std::vector<std::pair<std::string, std::string>> wrapping = {
        {"screen_2_to_the_31", "{display}.2147483648"},
        {"screen_minus_1", "{display}.-1"},
        {"screen_2_to_the_32_less_1", "{display}.4294967295"},
        {"screen_beyond_unsigned_long", "{display}.99999999999999999999999"},
        {"display_2_to_the_32_plus_own", ":{number+2^32}"},
        {"display_minus_1", ":-1"},
        {"unix_form_screen_2_to_the_31", "unix{display}.2147483648"},
        {"tcp_form_screen_minus_1", "{tcp}.-1"},
    };
    std::vector<DisplayCase> cases;
    for (const auto& [name, form] : wrapping) {
        cases.push_back({"option_" + name, {"-display", form}, "{display}", Outcome::refused, form});
        cases.push_back({"environment_" + name, {}, form, Outcome::refused, form});
    }
    const std::vector<DisplayCase> others = {
        // Valid names open the window as before.
        {"option_display", {"-display", "{display}"}, std::nullopt, Outcome::runs, ""},
        {"option_display_and_screen", {"-display", "{display}.0"}, std::nullopt, Outcome::runs, ""},
        {"option_tcp_form", {"-display", "{tcp}.0"}, std::nullopt, Outcome::runs, ""},
        {"environment_tcp_form", {}, "{tcp}.0", Outcome::runs, ""},
        {"environment_screen_with_zeros", {}, "{display}.000", Outcome::runs, ""},
        {"option_empty_reads_environment", {"-display", ""}, "{display}", Outcome::runs, ""},
        // Valid names that Xlib cannot open here still get GLUT's message:
        // nothing listens on IPv6, screen 1 does not exist. Whether Xlib
        // takes a socket's path, or the host name "unix" (libxcb 1.17 does
        // not), depends on its release.
        {"option_ipv6_form", {"-display", "[::1]:{tcp_number}"}, "{display}", Outcome::glut_fails, ""},
        {"option_socket_path", {"-display", "/tmp/.X11-unix/X{number}"}, "{display}", Outcome::as_xlib, ""},
        {"option_unix_form", {"-display", "unix{display}.0"}, std::nullopt, Outcome::as_xlib, ""},
        {"option_screen_that_does_not_exist", {"-display", "{display}.1"}, "{display}", Outcome::glut_fails, ""},
        {"no_display_at_all", {}, std::nullopt, Outcome::glut_fails, ""},
        // GLUT opens the last -display; it takes the value after -geometry
        // as the geometry, whatever it is. The check reads them the same way.
        {"last_of_two_is_opened", {"-display", ":99999999", "-display", "{display}"}, "", Outcome::runs, ""},
        {"first_of_two_is_ignored", {"-display", "{display}", "-display", ":99999999"}, "", Outcome::glut_fails, ""},
        {"wrapping_first_of_two_is_ignored",
         {"-display", "{display}.2147483648", "-display", "{display}"},
         "",
         Outcome::runs,
         ""},
        {"wrapping_last_of_two_is_refused",
         {"-display", "{display}", "-display", "{display}.2147483648"},
         "",
         Outcome::refused,
         "{display}.2147483648"},
        {"wrapping_value_taken_by_geometry",
         {"-geometry", "-display", "{display}.2147483648"},
         "{display}",
         Outcome::runs,
         ""},
        {"empty_option_with_wrapping_environment",
         {"-display", ""},
         "{display}.2147483648",
         Outcome::refused,
         "{display}.2147483648"},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    // A refused name is quoted with every byte outside printable ASCII, and
    // the backslash, as \xHH: a terminal's escape sequence (ESC [2J clears
    // the screen), a backslash, DEL and a byte of Latin-1.
    const std::string hostile = "evil\x1b[2J\\\x7f"
                                "\xe9:0.-1";
    const std::string shown = "evil\\x1b[2J\\x5c\\x7f\\xe9:0.-1";
    cases.push_back({"option_refused_name_is_escaped", {"-display", hostile}, "{display}", Outcome::refused, shown});
    cases.push_back({"environment_refused_name_is_escaped", {}, hostile, Outcome::refused, shown});
    return cases;
}

class DisplayNames : public HostileRun, public ::testing::WithParamInterface<std::tuple<Program, DisplayCase>> {
protected:
    // The case's text with this test's displays put in.
    std::string fill_in(std::string text)
    {
        const std::string number = server.display.substr(1);
        if (text.find("{tcp") != std::string::npos && forward.display.empty()) {
            forward = start_tcp_forward(server.display);
        }
        const std::string tcp_number = forward.display.substr(forward.display.rfind(':') + 1);
        const std::vector<std::pair<std::string, std::string>> fields = {
            {"{display}", server.display},
            {"{number}", number},
            {"{number+2^32}", std::to_string(std::stoll(number) + (1LL << 32))},
            {"{tcp}", forward.display},
            {"{tcp_number}", tcp_number},
        };
        for (const auto& [field, value] : fields) {
            for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
                text.replace(at, field.size(), value);
            }
        }
        return text;
    }

    TcpForward forward;
};

TEST_P(DisplayNames, AreRefusedOnlyWhenXlibWouldWrapThem)
{
    const auto& [which, c] = GetParam();
    const std::string path = which == Program::viewer ? viewer_path() : probe_path();
    std::vector<std::string> argv = {path};
    std::transform(c.args.begin(), c.args.end(), std::back_inserter(argv),
                   [this](const std::string& arg) { return fill_in(arg); });
    // No DISPLAY at all when the case sets none; the harness's own when it says "".
    std::string display = c.display.has_value() ? fill_in(*c.display) : "";
    if (c.display.has_value() && c.display->empty()) {
        display = server.display;
    }
    Outcome outcome = c.outcome;
    if (outcome == Outcome::as_xlib) {
        const XConnection opened(XOpenDisplay(argv.at(2).c_str())); // the -display value
        outcome = opened != nullptr ? Outcome::runs : Outcome::glut_fails;
    }
    program = spawn(argv, display, work_dir + "/stderr.txt");

    if (which == Program::viewer && outcome == Outcome::runs) {
        ASSERT_NO_FATAL_FAILURE(expect_scene_then_close());
    }
    int exit_status = -1;
    ASSERT_NO_FATAL_FAILURE(expect_exit(exit_status));
    switch (outcome) {
    case Outcome::runs:
        EXPECT_EQ(exit_status, 0) << "stderr:\n" << program_stderr();
        break;
    case Outcome::refused:
        EXPECT_EQ(exit_status, 1);
        EXPECT_EQ(program_stderr(), path + ": invalid display name '" + fill_in(c.refused) + "'\n");
        break;
    case Outcome::glut_fails:
    case Outcome::as_xlib:
        EXPECT_NE(exit_status, 0);
        EXPECT_NE(program_stderr().find("freeglut"), std::string::npos) << "stderr:\n" << program_stderr();
        EXPECT_EQ(program_stderr().find("invalid display name"), std::string::npos) << program_stderr();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DisplayNames,
                         ::testing::Combine(::testing::Values(Program::viewer, Program::probe),
                                            ::testing::ValuesIn(display_cases())),
                         case_name<DisplayCase>);

INSTANTIATE_TEST_SUITE_P(CommandLines, Hostile,
                         ::testing::Combine(::testing::Values(Program::viewer, Program::probe),
                                            ::testing::ValuesIn(hostile_args())),
                         case_name<HostileArgs>);

} // namespace
