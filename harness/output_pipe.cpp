/*
 * Collects a child's output through a pipe, within a time limit. The order matters: hand write_end
 * to the child, start it, then call read_to_end, after which write_end gives -1.
 */
#include "output_pipe.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

OutputPipe::OutputPipe()
{
    std::array<int, 2> fds{};
    // Close-on-exec: only the child that gets it as its stdout keeps it.
    if (pipe2(fds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2: " + std::string(std::strerror(errno)));
    }
    read_fd = fds[0];
    write_fd = fds[1];
}

OutputPipe::~OutputPipe()
{
    if (write_fd >= 0) {
        close(write_fd);
    }
    close(read_fd);
}

std::string OutputPipe::read_to_end(std::chrono::milliseconds timeout)
{
    if (write_fd >= 0) {
        close(write_fd);
        // While this process held a write end, the read could not reach the end of the output. The
        // -1 keeps the destructor from closing it again.
        write_fd = -1;
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Worked out anew each round, so that neither output nor an interrupting signal extends
        // the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return text;
        }
        pollfd ready{read_fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return text;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = read(read_fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // End of output, a read error and a timeout alike return the text so far.
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
}
