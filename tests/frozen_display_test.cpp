// A display whose socket accepts connections but never answers. GLUT, like
// every Xlib client, waits for the server's reply for ever; the manual
// pages show how a script bounds that wait, `timeout 10 HalvorindeProbe`.
// Here the same recipe, with a shorter bound, must return promptly with a
// failure status.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"

#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FrozenDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Listens on a loopback port the kernel chose and never accepts:
        // the kernel completes the connection, nothing ever replies.
        listener = FileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(listener.valid());
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        ASSERT_EQ(bind(listener.get(), generic, length), 0);
        ASSERT_EQ(listen(listener.get(), 16), 0);
        ASSERT_EQ(getsockname(listener.get(), generic, &length), 0);
        display = "127.0.0.1:" + std::to_string(ntohs(address.sin_port) - 6000);
    }

    // Ended in reverse: the program first, the folder last.
    TempDir work_folder{"halvorinde-frozen-"};
    const std::string work_dir = work_folder.path();
    FileDescriptor listener;
    std::string display;
    Child program;
};

TEST_F(FrozenDisplay, ProbeWaitsLikeAnyXClient)
{
    program = spawn({probe_path()}, display, work_dir + "/stderr.txt");
    EXPECT_FALSE(program.wait_for_exit(std::chrono::seconds(2)).has_value())
        << "the probe ended although the server never answered; stderr:\n"
        << read_file(work_dir + "/stderr.txt");
}

TEST_F(FrozenDisplay, TimeoutBoundsTheProbesWait)
{
    const auto started = std::chrono::steady_clock::now();
    program = spawn({"timeout", "2", probe_path()}, display, work_dir + "/stderr.txt");
    const auto status = program.wait_for_exit(std::chrono::seconds(20));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(status.has_value()) << "timeout did not end the probe";
    // timeout's own status when it ended the command.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 124) << describe_wait_status(*status);
    EXPECT_LT(took, std::chrono::seconds(10));
}

} // namespace
