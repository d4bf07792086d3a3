// A server that breaks while the programs start: a proxy between each
// program and its private Xvfb closes the connection in the middle of one
// message, cuts one short or answers with an error in its place. Each
// program must end as a plain Xlib client does: soon, with status 1 and
// Xlib's or GLUT's message, not hang in GLUT's exit-time clean-up nor
// crash in it.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x11_proxy.h"

#include <algorithm>
#include <stdexcept>
#include <sys/wait.h>
#include <tuple>

namespace {

enum class Program { viewer, probe };

struct BrokenMessageCase {
    const char* name = nullptr;
    MessageBreak breakage;
};

// The names the test's title shows, in place of the bytes.
void PrintTo(Program which, std::ostream* out)
{
    *out << (which == Program::viewer ? "the viewer" : "the probe");
}
void PrintTo(const BrokenMessageCase& broken, std::ostream* out)
{
    *out << broken.name;
}

constexpr std::uint32_t bad_drawable = 9;

// The messages of start-up in the order the programs get them: the setup
// reply; GLX's version, strings and configs; inside glXMakeCurrent,
// Mesa's drawable attributes and the drawable's GetGeometry; then XInput's
// versions, the second of which, cut, makes libXi free a pointer it never
// set in the XCloseDisplay of GLUT's exit-time clean-up.
const BrokenMessageCase cases[] = {
    {"SetupClosedInItsHeader", {"setup", 1, Breakage::close_at, 4}},
    {"SetupClosedInItsBody", {"setup", 1, Breakage::close_at, 100}},
    {"GlxServerStringClosedMidReply", {"reply GLX.QueryServerString", 1, Breakage::close_at, 40}},
    {"GlxVersionClosedMidReply", {"reply GLX.QueryVersion", 1, Breakage::close_at, 16}},
    {"GlxVisualConfigsClosedMidReply", {"reply GLX.GetVisualConfigs", 1, Breakage::close_at, 1000}},
    {"GlxFbConfigsClosedMidReply", {"reply GLX.GetFBConfigs", 1, Breakage::close_at, 1000}},
    {"DrawableAttributesClosedMidReply", {"reply GLX.GetDrawableAttributes", 1, Breakage::close_at, 40}},
    {"MakeCurrentGeometryClosedMidReply", {"reply GetGeometry", 1, Breakage::close_at, 16}},
    {"XInputVersionClosedMidReply", {"reply XInputExtension.GetExtensionVersion", 1, Breakage::close_at, 8}},
    {"XInputSecondVersionClosedMidReply", {"reply XInputExtension.GetExtensionVersion", 2, Breakage::close_at, 31}},
    {"MakeCurrentGeometryCutShort", {"reply GetGeometry", 1, Breakage::cut_short, 20}},
    {"XInputSecondVersionCutShort", {"reply XInputExtension.GetExtensionVersion", 2, Breakage::cut_short, 31}},
    {"MakeCurrentGeometryAnsweredByAnError", {"reply GetGeometry", 1, Breakage::error_instead, 0, 1, bad_drawable}},
};

// Slower under the sanitizers, but still well within what a script waits.
#ifdef HALVORINDE_SANITIZED
constexpr auto deadline = std::chrono::seconds(10);
#else
constexpr auto deadline = std::chrono::seconds(5);
#endif

class BrokenServer : public OnXvfb, public ::testing::WithParamInterface<std::tuple<Program, BrokenMessageCase>> {
protected:
    void TearDown() override
    {
        program.kill();
        stop_x11_proxy(proxy);
        OnXvfb::TearDown();
    }

    void start_through_proxy(Program which, const MessageBreak& breakage)
    {
        proxy = start_x11_proxy(server.display, breakage);
        program =
            spawn({which == Program::viewer ? viewer_path() : probe_path()}, proxy.display, work_dir + "/stderr.txt");
    }

    X11Proxy proxy;
};

TEST_P(BrokenServer, EndsSoonWithStatusOneAndAMessage)
{
    const auto& [which, broken] = GetParam();
    start_through_proxy(which, broken.breakage);

    const auto status = program.wait_for_exit(deadline);
    const ProxyLog log = stop_x11_proxy(proxy);
    ASSERT_TRUE(log.broke) << "the server sent no \"" << broken.breakage.message << "\"";
    ASSERT_TRUE(status.has_value()) << "still running " << deadline.count() << " s after the break; stderr:\n"
                                    << program_stderr();
    ASSERT_TRUE(WIFEXITED(*status)) << describe_status(*status) << "; stderr:\n" << program_stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program_stderr();
    const std::string said = program_stderr();
    const bool xlib_or_glut = said.find("X connection to " + proxy.display + " broken") != std::string::npos ||
                              said.find("X Error of failed request") != std::string::npos ||
                              said.find("failed to open display '" + proxy.display + "'") != std::string::npos;
    EXPECT_TRUE(xlib_or_glut) << "stderr:\n" << said;
    // The sanitizers end a faulty process with status 1 too.
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Messages, BrokenServer,
                         ::testing::Combine(::testing::Values(Program::viewer, Program::probe),
                                            ::testing::ValuesIn(cases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Program::viewer ? "Viewer_" : "Probe_") +
                                    std::get<1>(info.param).name;
                         });

using UnbrokenServer = BrokenServer;

// The proxy itself changes nothing: through it the probe opens its window
// and ends with 0, and the server's messages that the cases break come by.
TEST_F(UnbrokenServer, PassesTheProbeThroughUnchanged)
{
    start_through_proxy(Program::probe, {});
    const auto status = program.wait_for_exit(deadline);
    const ProxyLog log = stop_x11_proxy(proxy);
    ASSERT_TRUE(status.has_value()) << "still running; stderr:\n" << program_stderr();
    EXPECT_EQ(*status, 0) << describe_status(*status) << "; stderr:\n" << program_stderr();
    for (const auto& broken : cases) {
        const auto& wanted = broken.breakage.message;
        EXPECT_TRUE(std::any_of(log.messages.begin(), log.messages.end(),
                                [&](const ServerMessage& message) { return message.name == wanted; }))
            << "no " << wanted;
    }
}

// A throw while the proxy runs ends it and joins its thread, where a
// joinable thread left behind would end the whole process in std::terminate.
TEST_F(UnbrokenServer, AThrowWhileItRunsEndsTheProxy)
{
    bool running = false;
    EXPECT_THROW(
        {
            const X11Proxy thrown_past = start_x11_proxy(server.display, {});
            running = thrown_past.thread.joinable();
            throw std::runtime_error("thrown while the proxy runs");
        },
        std::runtime_error);
    EXPECT_TRUE(running);
}

} // namespace
