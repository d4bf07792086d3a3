/*
 * Waits for a child process to become ready without busy polling. Folder changes arrive through
 * inotify and are polled together with the child's pidfd and the caller's own descriptors; each
 * wake-up only prompts a new call of the caller's `ready`, which alone decides. A helper picks a
 * value out of log text once its line is complete.
 */
#include "readiness.h"

#include "file_descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace {

FileDescriptor watch_folders(const std::vector<std::string>& folders)
{
    // Non-blocking, because drain reads until nothing is left and would otherwise hang on the
    // empty queue.
    FileDescriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch.valid()) {
        throw std::runtime_error("inotify_init1 failed");
    }
    const auto unwatched = std::find_if(folders.begin(), folders.end(), [&](const std::string& folder) {
        return inotify_add_watch(watch.get(), folder.c_str(),
                                 IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB) < 0;
    });
    if (unwatched != folders.end()) {
        throw std::runtime_error("cannot watch " + *unwatched);
    }
    return watch;
}

// Reads what is queued, so that the next poll waits for new events.
void drain(int fd)
{
    std::array<char, 4096> events{};
    while (read(fd, events.data(), events.size()) > 0) {
    }
}

} // namespace

Signs files_in(std::vector<std::string> folders)
{
    Signs signs;
    signs.folders = std::move(folders);
    return signs;
}

bool wait_while_running(Child& child, std::chrono::milliseconds timeout, const Signs& signs,
                        const std::function<bool()>& ready)
{
    // Watching starts before `ready` is first asked, so a change made between that look and the
    // poll is queued and wakes it.
    const FileDescriptor watch = watch_folders(signs.folders);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<pollfd> fds = {{child.pidfd(), POLLIN, 0}, {watch.get(), POLLIN, 0}};
    const auto readable = [](int fd) { return pollfd{fd, POLLIN, 0}; };
    std::transform(signs.fds.begin(), signs.fds.end(), std::back_inserter(fds), readable);
    for (;;) {
        // Asked before the child is checked, so one that became ready and then ended still counts
        // as ready.
        if (ready()) {
            return true;
        }
        if (child.ended()) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            return false;
        }
        const auto wait = signs.recheck > std::chrono::milliseconds(0) ? std::min(left, signs.recheck) : left;
        // The cast above rounds down, so one millisecond is added: 5.7 ms left becomes 5, and poll
        // waits 6 rather than waking just short of the deadline.
        if (poll(fds.data(), fds.size(), static_cast<int>(wait.count()) + 1) < 0 && errno != EINTR) {
            throw std::runtime_error("poll failed while waiting for a start");
        }
        // Only the inotify queue is emptied here. Input on `signs.fds` is for `ready` to take;
        // while it stays unread, poll returns at once.
        drain(watch.get());
    }
}

// With marker "port ", the text "port 80\n" gives "80", and "port 80" without its newline gives
// "". Only the marker's first occurrence is looked at.
std::string line_after(const std::string& text, const std::string& marker)
{
    const auto at = text.find(marker);
    const auto end = at == std::string::npos ? at : text.find('\n', at);
    return end == std::string::npos ? "" : text.substr(at + marker.size(), end - at - marker.size());
}
