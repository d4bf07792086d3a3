#include "xvfb.h"

#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the display number that Xvfb writes once it accepts clients.
std::string read_display_number(int fd, pid_t server)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready > 0) {
            char c = 0;
            const ssize_t n = read(fd, &c, 1);
            if (n <= 0) {
                break; // the server closed the pipe, probably by dying
            }
            if (c == '\n') {
                return number;
            }
            number.push_back(c);
        }
        int status = 0;
        if (waitpid(server, &status, WNOHANG) == server) {
            throw std::runtime_error("Xvfb ended before it was ready");
        }
    }
    throw std::runtime_error("Xvfb did not report its display number");
}

} // namespace

Xvfb start_xvfb(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd_arg = std::to_string(fds[1]);
    // -noreset: the server must survive the moments when no client is connected.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd_arg, "-screen", "0",
                                     screen, "-nolisten",  "tcp",  "-noreset"};
    std::vector<char*> argv = pointers_to(args);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        close(fds[0]);
        // Xvfb chatters about missing fonts and keymaps on stderr.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0) {
            _exit(127);
        }
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
    Xvfb server{pid, {}};
    try {
        server.display = ":" + read_display_number(fds[0], pid);
    } catch (...) {
        close(fds[0]);
        stop_xvfb(server);
        throw;
    }
    close(fds[0]);
    return server;
}

void stop_xvfb(Xvfb& server)
{
    if (server.pid <= 0) {
        return;
    }
    Child child{server.pid, {}};
    kill(server.pid, SIGTERM);
    if (!wait_for_exit(child, std::chrono::seconds(5))) {
        kill_child(child);
    }
    server.pid = -1;
}
