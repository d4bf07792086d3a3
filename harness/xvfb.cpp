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

// Reads the display number that the server writes once it accepts clients.
std::string read_display_number(int fd, pid_t server, const std::string& name)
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
            throw std::runtime_error(name + " ended before it was ready");
        }
    }
    throw std::runtime_error(name + " did not report its display number");
}

} // namespace

Xvfb start_xvfb(int width, int height, const std::vector<std::string>& options)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: the server must survive the moments when no client is connected.
    std::vector<std::string> args = {"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    args.insert(args.end(), options.begin(), options.end());
    return start_x_server(args);
}

Xvfb start_x_server(const std::vector<std::string>& args, const std::string& host_display, const std::string& work_dir)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    std::vector<std::string> with_fd = args;
    with_fd.insert(with_fd.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    std::vector<char*> argv = pointers_to(with_fd);
    // Prepared before fork: after it only async-signal-safe calls are allowed.
    std::vector<std::string> env = child_environment(host_display);
    std::vector<char*> envp = pointers_to(env);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        close(fds[0]);
        // The servers chatter about missing fonts and keymaps on stderr.
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0) {
            _exit(127);
        }
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        if (!work_dir.empty() && chdir(work_dir.c_str()) != 0) {
            _exit(127);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    }
    Xvfb server{pid, {}};
    try {
        server.display = ":" + read_display_number(fds[0], pid, args[0]);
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
