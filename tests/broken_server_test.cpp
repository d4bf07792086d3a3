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

#include <X11/Xlib.h>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <vector>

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
        end_program_then_proxy();
        OnXvfb::TearDown();
    }

    // The program first, should it still run: stopping the proxy closes the
    // connection under it.
    ProxyLog end_program_then_proxy()
    {
        program.kill();
        return stop_x11_proxy(proxy);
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
    const ProxyLog log = end_program_then_proxy();
    ASSERT_TRUE(log.broke) << "the server sent no \"" << broken.breakage.message << "\" over " << log.connections
                           << " connection(s); the program "
                           << (status ? describe_status(*status) : std::string("still ran")) << "; stderr:\n"
                           << program_stderr();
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
    const ProxyLog log = end_program_then_proxy();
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

// A TCP connection to `display` ("127.0.0.1:N") whose receive window is
// `window` bytes: small and fixed, or the kernel's tuning would take in
// what the client leaves unread in its stead.
FileDescriptor connect_with_window(const std::string& display, int window)
{
    FileDescriptor client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + std::stoi(display.substr(display.find(':') + 1))));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (!client.valid() || setsockopt(client.get(), SOL_SOCKET, SO_RCVBUF, &window, sizeof window) != 0 ||
        connect(client.get(), generic, sizeof address) != 0) {
        throw std::runtime_error("cannot connect to " + display + ": " + std::strerror(errno));
    }
    return client;
}

// The client's set-up, little-endian and without authorisation, then
// `count` GetImage requests (73) in ZPixmap (2), 5 units long, each of
// `root`'s 320x320 pixels from (0, 0) in every plane.
std::vector<std::uint8_t> setup_and_get_images(std::uint32_t root, int count)
{
    std::vector<std::uint8_t> bytes = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), {73, 2, 5, 0});
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(root >> shift));
        }
        bytes.insert(bytes.end(), {0, 0, 0, 0, 64, 1, 64, 1, 0xff, 0xff, 0xff, 0xff});
    }
    return bytes;
}

// A client that sends 64 GetImage requests and reads none of the 25 MB of
// replies: the proxy reads no more from the server than its buffer holds,
// and still stops at once. (A proxy that sent with blocking writes stayed
// blocked in one, and stopping it waited in join for ever.)
TEST_F(UnbrokenServer, StopsAtOnceWhenTheClientStopsReading)
{
    proxy = start_x11_proxy(server.display, {});
    const int window = 65536;
    const FileDescriptor client = connect_with_window(proxy.display, window);
    constexpr int requests = 64;
    const auto bytes = setup_and_get_images(static_cast<std::uint32_t>(DefaultRootWindow(dpy)), requests);
    ASSERT_EQ(send(client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));

    // Until the replies stop coming: the client's window holds the same
    // count of unread bytes over 200 ms, its window at least a third full.
    int unread = -1;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int before = -2; unread != before || unread < window / 3;) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the replies never came: " << unread << " bytes";
        before = unread;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(ioctl(client.get(), FIONREAD, &unread), 0);
    }

    const auto stopping = std::chrono::steady_clock::now();
    const ProxyLog log = stop_x11_proxy(proxy);
    const auto took = std::chrono::steady_clock::now() - stopping;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_FALSE(proxy.thread.joinable());
    const auto replies = std::count_if(log.messages.begin(), log.messages.end(),
                                       [](const ServerMessage& message) { return message.name == "reply GetImage"; });
    EXPECT_GT(replies, 0);
    EXPECT_LT(replies, requests) << "the proxy took in every reply the client left unread";
}

} // namespace
