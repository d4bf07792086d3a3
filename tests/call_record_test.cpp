// Every GLUT, GL and GLU call the real, unmodified programs make, in order.
//
// The call recorder (tests/recorder) is preloaded into the built programs
// and writes one line per call of the program's own, with handler calls
// framed by "begin ..." / "end ...". The expected calls are the table's
// (tests/expected_calls.txt), written from what the programs must do, not
// from their code. Calls
// the libraries make inside one another are not the program's: freeglut's
// glutSwapBuffers calls glFlush itself, and no glFlush may show up here.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "call_record.h"
#include "expected_calls.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <map>
#include <ostream>
#include <sys/wait.h>

namespace {

using Lines = std::vector<std::string>;

std::string join(const Lines& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += "  " + line + "\n";
    }
    return out;
}

// The window-opening sequence for a program started with `args`, in a
// display mode: GLUT gets the whole command line.
Lines window_opening(const std::string& program, const std::vector<std::string>& args, unsigned mode)
{
    std::string argv = "[\"" + program + "\"";
    for (const auto& a : args) {
        argv += ", \"" + a + "\"";
    }
    return expected_calls(
        "open", {{"argc", std::to_string(args.size() + 1)}, {"argv", argv + "]"}, {"mode", std::to_string(mode)}});
}

// GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH: 0 | 2 | 16.
constexpr unsigned viewer_mode = 18;
// GLUT_RGB | GLUT_SINGLE.
constexpr unsigned probe_mode = 0;

Lines viewer_start_up(const std::vector<std::string>& args)
{
    Lines lines = window_opening(viewer_path(), args, viewer_mode);
    const Lines rest = expected_calls("start");
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// The aspect GLU must receive: the single-precision quotient widened to
// double (worked out with Python's struct float32 rounding), not the
// double quotient.
struct Reshape {
    int width;
    int height;
    const char* aspect;
};
const Reshape reshapes[] = {
    {320, 320, "1"}, {1000, 3, "333.33334350585938"}, // the double quotient would be 333.33333333333331
    {640, 320, "2"}, {3, 1000, "0.0030000000260770321"}, {777, 555, "1.3999999761581421"},
};

Lines reshape_calls(const Reshape& r)
{
    return expected_calls(
        "reshape", {{"width", std::to_string(r.width)}, {"height", std::to_string(r.height)}, {"aspect", r.aspect}});
}

struct Frame {
    std::string begin; // "begin display()" or "begin reshape(W, H)"
    Lines calls;
};

// Splits what follows glutMainLoop() into handler frames; any call outside
// a frame is a failure.
std::vector<Frame> frames_after(const Lines& lines, std::size_t first)
{
    std::vector<Frame> frames;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (lines[i].rfind("begin ", 0) != 0) {
            ADD_FAILURE() << "call outside any handler, line " << i + 1 << ": " << lines[i];
            continue;
        }
        Frame frame{lines[i], {}};
        const std::string end = lines[i].rfind("begin display", 0) == 0 ? "end display" : "end reshape";
        for (++i; i < lines.size() && lines[i] != end; ++i) {
            frame.calls.push_back(lines[i]);
        }
        if (i == lines.size()) {
            ADD_FAILURE() << frame.begin << " has no end";
        }
        frames.push_back(frame);
    }
    return frames;
}

class CallRecord : public OnXvfb {
protected:
    std::string record() const { return work_dir + "/calls.txt"; }

    // Waits until the record holds `line` followed by a complete display frame.
    bool await_line_then_frame(const std::string& line) const
    {
        return ::await_line_then_frame(record(), line, 0, std::chrono::seconds(20));
    }

    // Closes the viewer as a window manager would and returns the record.
    Lines close_viewer()
    {
        send_delete_window(dpy, window);
        const auto status = program.wait_for_exit(std::chrono::seconds(10));
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << (status ? describe_status(*status) : "still running") << "; stderr:\n"
            << program_stderr();
        return read_lines(record());
    }
};

struct CommandLine {
    const char* name = nullptr;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& out, const CommandLine& c)
{
    return out << c.name;
}

// GLUT gets the whole command line, and nothing else changes: neither
// arguments GLUT does not know nor a -geometry it does.
const CommandLine command_lines[] = {
    {"none", {}},
    {"unknown", {"--foo", "bar", "-x"}},
    {"geometry", {"-geometry", "50x60+7+8"}},
};

class StartUp : public CallRecord, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(StartUp, RunsTheStepsInOrderThenReshapesBeforeTheFirstFrame)
{
    const std::vector<std::string>& args = GetParam().args;
    ASSERT_NO_FATAL_FAILURE(start_viewer(args, recorder_env(record())));
    ASSERT_TRUE(await_line_then_frame("begin reshape(320, 320)"));
    const Lines lines = close_viewer();

    const Lines expected = viewer_start_up(args);
    ASSERT_GE(lines.size(), expected.size()) << join(lines);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected) << join(lines);

    const std::vector<Frame> frames = frames_after(lines, expected.size());
    ASSERT_GE(frames.size(), 2U);
    EXPECT_EQ(frames[0].begin, "begin reshape(320, 320)");
    EXPECT_EQ(frames[0].calls, reshape_calls(reshapes[0]));
    EXPECT_EQ(frames[1].begin, "begin display()");
    EXPECT_EQ(frames[1].calls, expected_calls("display"));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartUp, ::testing::ValuesIn(command_lines),
                         [](const ::testing::TestParamInfo<CommandLine>& info) { return info.param.name; });

TEST_F(CallRecord, EveryHandlerCallMakesExactlyItsCalls)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer({}, recorder_env(record())));
    ASSERT_TRUE(await_line_then_frame("begin reshape(320, 320)"));
    for (const Reshape& r : reshapes) {
        if (r.width == 320 && r.height == 320) {
            continue;
        }
        ASSERT_TRUE(resize_window(dpy, window, r.width, r.height, std::chrono::seconds(10)));
        const std::string begin = reshape_begin(r.width, r.height);
        ASSERT_TRUE(await_line_then_frame(begin)) << "no " << begin << " then a frame";
    }
    // Expose floods must only bring more display frames.
    for (int i = 0; i < 20; ++i) {
        XClearArea(dpy, window, 0, 0, 0, 0, True);
    }
    XSync(dpy, False);
    const Lines lines = close_viewer();

    const std::size_t start = viewer_start_up({}).size();
    const Lines display_calls = expected_calls("display");
    ASSERT_GE(lines.size(), start);
    std::map<std::string, Lines> expected_reshape;
    for (const Reshape& r : reshapes) {
        expected_reshape[reshape_begin(r.width, r.height)] = reshape_calls(r);
    }
    bool reshaped = false;
    std::map<std::string, int> seen;
    for (const Frame& frame : frames_after(lines, start)) {
        ++seen[frame.begin];
        if (frame.begin == "begin display()") {
            EXPECT_TRUE(reshaped) << "display before the first reshape";
            EXPECT_EQ(frame.calls, display_calls) << join(frame.calls);
            continue;
        }
        reshaped = true;
        const auto expected = expected_reshape.find(frame.begin);
        if (expected == expected_reshape.end()) {
            ADD_FAILURE() << "unexpected " << frame.begin;
        } else {
            EXPECT_EQ(frame.calls, expected->second) << frame.begin;
        }
    }
    for (const auto& [begin, calls] : expected_reshape) {
        EXPECT_GE(seen[begin], 1) << "never saw " << begin;
    }
    EXPECT_GE(seen["begin display()"], static_cast<int>(std::size(reshapes)));
}

TEST_F(CallRecord, TheProbeMakesOnlyTheWindowOpeningCalls)
{
    start(probe_path(), {}, recorder_env(record()));
    const auto status = program.wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the probe still runs after 10 s";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
    EXPECT_EQ(read_lines(record()), window_opening(probe_path(), {}, probe_mode));
}

} // namespace
