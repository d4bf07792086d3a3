#include "xvfb.h"

#include "file_descriptor.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Reads the display number that the server writes once it accepts clients.
std::string read_display_number(int fd, Child& server, const std::string& name)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            throw std::runtime_error(name + " did not report its display number");
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) {
            // Every copy of the pipe's end is closed: the server has ended.
            server.wait_for_exit(std::chrono::seconds(5));
            throw std::runtime_error(name + " ended before it was ready");
        }
        if (c == '\n') {
            return number;
        }
        number.push_back(c);
    }
}

} // namespace

XServer start_xvfb(int width, int height, const std::vector<std::string>& options)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-screen", "0", screen, "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    return start_x_server(args);
}

XServer start_x_server(const std::vector<std::string>& args, const std::string& host_display,
                       const std::string& work_dir)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    const FileDescriptor number_in(fds[0]);
    FileDescriptor number_out(fds[1]);
    Launch how;
    how.argv = args;
    // -noreset: a server that resets as its last client leaves closes, unread,
    // a connection accepted in the same moment, and a test's clients come and go.
    how.argv.insert(how.argv.begin() + 1, {"-displayfd", std::to_string(number_out.get()), "-noreset"});
    how.display = host_display;
    how.work_dir = work_dir;
    how.inherited_fds.push_back(number_out.get());
    how.grace = std::chrono::seconds(5);
    // stdout and stderr discarded: the servers chatter about missing fonts and keymaps.
    XServer server{launch(how), {}};
    // Only the server holds that end now, so the pipe closes when it dies.
    number_out.reset();
    server.display = ":" + read_display_number(number_in.get(), server.process, args[0]);
    return server;
}
