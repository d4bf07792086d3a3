/*
 * Scans /proc for processes and ends, or waits for, those below a given one. A single scanner
 * hands each process's state and parent to a visitor; the count of direct children and the walk of
 * a whole tree are both built on it, and the kill loop and the timed wait repeat those scans until
 * nothing is left or time runs out. The child scan and the kill loop keep to stack buffers and
 * system calls because they may run in a signal handler; the tree walk and the wait use vectors
 * and strings, so they must stay out of one.
 */
#include "process_tree.h"

#include "file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Debian 12's glibc before 2.36-9+deb12u15 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

// The digits at `text` as a number, or -1 when there are none; `end`, if
// given, is set past them.
long number_at(const char* text, const char** end = nullptr)
{
    // Stays -1 until a digit is seen, which tells "0" (0) from a name such as "self" (-1).
    long value = -1;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = (value < 0 ? 0 : value * 10) + (*text - '0');
    }
    if (end != nullptr) {
        *end = text;
    }
    return value;
}

} // namespace

// From /proc/PID/stat: "pid (comm) state ppid pgrp ..."; comm may hold spaces
// and parentheses, so the fields start after the last ')'.
bool read_process_status(pid_t pid, ProcessStatus& status)
{
    char path[32] = "/proc/";
    char digits[16];
    int length = 0;
    // Digits come out last first: 123 is stored as "321" and turned round by the loop below. With
    // at most 15 of them, the path takes no more than 6 + 15 + 6 = 27 of its 32 bytes.
    for (long rest = pid; rest > 0 && length < 15; rest /= 10) {
        digits[length++] = static_cast<char>('0' + rest % 10);
    }
    int at = 6;
    while (length > 0) {
        path[at++] = digits[--length];
    }
    const char tail[] = "/stat";
    // The array includes its closing '\0', so this loop ends the path as well.
    for (const char c : tail) {
        path[at++] = c;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[512];
    // One byte is kept back for the '\0' that the scan below stops at. A process that ends after
    // the open makes the read fail, which counts as gone.
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return false;
    }
    text[got] = '\0';
    const char* close_paren = nullptr;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ')') {
            close_paren = c;
        }
    }
    // In "7 (a) b) S 1 7 ..." the last ')' is followed by " S 1 7", so the state is at offset 2
    // and the parent at 4. The tests run left to right and stop at the first mismatch, so none
    // looks beyond the '\0'.
    if (close_paren == nullptr || close_paren[1] != ' ' || close_paren[2] == '\0' || close_paren[3] != ' ') {
        return false;
    }
    const char* after_parent = nullptr;
    status.state = close_paren[2];
    status.parent = static_cast<pid_t>(number_at(close_paren + 4, &after_parent));
    status.group = *after_parent == ' ' ? static_cast<pid_t>(number_at(after_parent + 1)) : -1;
    return true;
}

namespace {

// A zombie keeps its /proc entry until its parent reaps it, but it has ended, so it does not count
// as live.
bool live(const ProcessStatus& status)
{
    return status.state != 'Z' && status.state != 'X';
}

// Calls `visit(pid, status)` for each process in /proc. Allocates nothing.
template <typename Visit> void each_process(Visit visit)
{
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return;
    }
    // Entries are read in place as dirent64, so the buffer needs that type's alignment.
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            // Entries differ in length, so each one's own d_reclen leads to the next.
            at += entry->d_reclen;
            const long pid = number_at(entry->d_name);
            ProcessStatus status;
            // Names that do not start with a digit give -1 and are passed over, as is a process
            // that ended after it was listed.
            if (pid > 0 && read_process_status(static_cast<pid_t>(pid), status)) {
                visit(static_cast<pid_t>(pid), status);
            }
        }
    }
    close(dir);
}

void pause_a_millisecond()
{
    const timespec millisecond{0, 1000000};
    // A signal may cut the sleep short; callers loop, so they just look again sooner.
    nanosleep(&millisecond, nullptr);
}

// A process may end before or between these reads: its name is then empty or its parent "?", and
// the text is still returned.
std::string describe(pid_t pid)
{
    std::string name;
    const FileDescriptor comm(open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    char text[64];
    const ssize_t got = comm.valid() ? read(comm.get(), text, sizeof text) : 0;
    // The max turns a failed read's -1 into 0; cast as it is, it would become a huge length.
    name.assign(text, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    ProcessStatus status;
    const std::string parent = read_process_status(pid, status) ? std::to_string(status.parent) : "?";
    return std::to_string(pid) + " " + name + " (parent " + parent + ")";
}

} // namespace

std::size_t live_children(pid_t parent, pid_t* children, std::size_t capacity)
{
    std::size_t count = 0;
    each_process([&](pid_t pid, const ProcessStatus& status) {
        if (status.parent == parent && live(status)) {
            if (count < capacity) {
                children[count] = pid;
            }
            ++count;
        }
    });
    return count;
}

// Works in rounds of kill, reap and pause, because killing a child can hand its own children to
// this process, to be found by the next scan. It reaps with waitpid(-1), so it also takes the exit
// status of children that other code may mean to wait for. errno is put back at the end, since a
// handler can interrupt code that is about to read it.
void kill_every_child()
{
    const int saved_errno = errno;
    const pid_t self = getpid();
    // A child that cannot be killed (another user's, or stuck in the
    // kernel) is given up on after a while, so that this still ends.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Only whole seconds are compared, so the limit falls between nine and ten seconds: from 5.9
    // it is reached at 15.0.
    for (timespec now = start; now.tv_sec - start.tv_sec < 10; clock_gettime(CLOCK_MONOTONIC, &now)) {
        pid_t children[256];
        // With 300 children the call returns 300 but stores 256, so the count is cut to what was
        // filled; later rounds meet the rest.
        const std::size_t count = std::min<std::size_t>(live_children(self, children, 256), 256);
        for (std::size_t i = 0; i < count; ++i) {
            // Its group, should it lead one, holds what it started that stayed in it.
            kill(-children[i], SIGKILL);
            kill(children[i], SIGKILL);
        }
        int status = 0;
        pid_t reaped = 0;
        // Ends with 0 while children remain that have not ended yet, and with -1 and ECHILD once
        // there are none, zombies included. Only the latter finishes the outer loop.
        while ((reaped = waitpid(-1, &status, WNOHANG)) > 0) {
        }
        if (reaped < 0 && errno == ECHILD) {
            break;
        }
        pause_a_millisecond();
    }
    errno = saved_errno;
}

// Takes one snapshot of (parent, pid) pairs, then walks it with a stack. With root 10 and pairs
// (10,11), (10,12), (12,13), it finds 11 and 12, then 13 below 12. The root itself is not in the
// result.
std::vector<pid_t> live_descendants(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> processes; // (parent, pid) of each live process
    each_process([&](pid_t pid, const ProcessStatus& status) {
        if (live(status)) {
            processes.emplace_back(status.parent, pid);
        }
    });
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& [its_parent, pid] : processes) {
            if (its_parent == parent) {
                found.push_back(pid);
                parents.push_back(pid);
            }
        }
    }
    return found;
}

std::vector<std::string> still_running_below(pid_t root, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<pid_t> running = live_descendants(root);
        std::vector<FileDescriptor> pidfds;
        std::vector<pollfd> ends;
        for (const pid_t pid : running) {
            // Fails for a process that ended since the scan, which is then left out of the poll.
            // The descriptors are kept in `pidfds` because `ends` holds only their numbers, which
            // must stay open during the poll.
            FileDescriptor pidfd(pidfd_open(pid, 0));
            if (pidfd.valid()) {
                ends.push_back({pidfd.get(), POLLIN, 0});
                pidfds.push_back(std::move(pidfd));
            }
        }
        if (running.empty()) {
            return {};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked after the scan, so even a timeout of zero gets one real look.
        if (left.count() <= 0) {
            std::vector<std::string> described;
            std::transform(running.begin(), running.end(), std::back_inserter(described), describe);
            return described;
        }
        // One that ended may have left others to this process, so all are looked for again.
        if (ends.empty()) {
            // Nothing could be opened to wait on, and a poll of an empty set would sleep for all
            // the time left.
            pause_a_millisecond();
        } else if (poll(ends.data(), ends.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return {"poll failed"};
        }
    }
}
