// Starting and ending the programs under test and the servers around them.
#pragma once

#include "file_descriptor.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A started process, with the process group it leads: whatever it starts
// is in that group unless it leaves it. Its owner ends it with what is left
// of its group: a program at once (SIGKILL), a service as a service is ended
// (SIGTERM, then after its grace SIGKILL). Move-only.
class Child {
public:
    Child() = default;
    Child(pid_t pid, FileDescriptor pidfd, std::string stderr_path, std::chrono::milliseconds grace);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    // Its pid; -1 once it has been reaped (or for a Child that owns none).
    pid_t pid() const { return pid_; }
    // Readable once it has ended; -1 once it has been reaped.
    int pidfd() const { return pidfd_.get(); }
    // Where its stderr went; empty if it was not kept.
    const std::string& stderr_path() const { return stderr_path_; }

    // Waits up to `timeout` for it to end, on its pidfd; returns its wait
    // status, or nothing if it is still running (or was reaped before).
    // What it left running in its group is killed, and waited for, as it is
    // reaped. `usage`,
    // when given, receives its resource use.
    std::optional<int> wait_for_exit(std::chrono::microseconds timeout, rusage* usage = nullptr);

    // Whether it has ended (or there is none), without waiting; reaps it if so.
    bool ended();

    // Kills it and what it started (its group, its children) at once, waits
    // until they have ended and reaps it. Safe to call twice.
    void kill();

    // Ends it as its owner would: SIGTERM, then after its grace SIGKILL; what
    // it started it should end itself, and whatever of that still runs a
    // grace later is killed; it returns once all of it has ended. A
    // program's grace is none. Safe to call twice.
    void end();

private:
    int reap(rusage* usage);

    pid_t pid_ = -1;
    FileDescriptor pidfd_;
    std::string stderr_path_;
    std::chrono::milliseconds grace_{0};
};

// How to start a child. Everything is prepared before fork; after it the
// child sets its parent-death signal, checks that its parent is still
// there, takes default signal handling, its group, its files (those named
// here alone) and its folder, and execs.
struct Launch {
    // argv[0] is looked up in $PATH when it has no slash.
    std::vector<std::string> argv;
    // DISPLAY; removed from the environment when empty.
    std::string display;
    // Where its stderr goes; discarded when empty.
    std::string stderr_path;
    // Entries ("NAME=value") added to its environment, as child_environment adds them.
    std::vector<std::string> extra_env;
    // Where its stdout goes; discarded when negative.
    int stdout_fd = -1;
    // The folder it runs in; this process's when empty.
    std::string work_dir;
    // Descriptors it inherits as they are numbered here, close-on-exec or
    // not; besides its stdin, stdout and stderr it gets no other.
    std::vector<int> inherited_fds;
    // How long it is given to end after SIGTERM; none: it is killed at once.
    std::chrono::milliseconds grace{0};
};

// The one way a child is started. The child dies with the calling thread,
// and what it starts stays below a test's keeper (test_keeper.h), so a
// crashed test leaves nothing behind. Throws std::runtime_error when it
// cannot start or cannot be watched (no pidfd), at once.
Child launch(const Launch& how);

// Owns `pid`, a child this process forked itself, as a program is owned.
Child adopt_child(pid_t pid);

// A program under test: argv on `display`, killed at once when its owner ends it.
Child spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& stderr_path = {},
            const std::vector<std::string>& extra_env = {}, int stdout_fd = -1);

// A server or helper: as spawn, but ended with SIGTERM and five seconds'
// grace, so that it can end what it started (a compositor's Xwayland).
Child spawn_service(const std::vector<std::string>& argv, const std::string& display,
                    const std::string& stderr_path = {}, const std::vector<std::string>& extra_env = {});

// This process's environment with DISPLAY set to `display`, or removed when
// it is empty, and `extra` added. An extra entry replaces an inherited one of
// the same name, except that preloads add up: the ones given here come first.
std::vector<std::string> child_environment(const std::string& display, const std::vector<std::string>& extra = {});

// The first executable `name` in $PATH, or `name` itself when there is none.
std::string find_on_path(const std::string& name);

// XDG base directories under `dir` ("XDG_CONFIG_HOME=dir/config", ...), for
// a desktop program that should neither read the user's settings nor write
// into their home.
std::vector<std::string> private_user_dirs(const std::string& dir);

// The strings as a null-terminated vector for exec; valid while they live.
std::vector<char*> pointers_to(std::vector<std::string>& strings);

// Runs argv, as spawn starts it, to its end, killing it after `timeout`;
// whether it exited with status 0.
bool run_succeeds(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds timeout,
                  const std::string& stderr_path = {}, const std::vector<std::string>& extra_env = {});

// "exit status N", "signal N" or the raw status, for failure messages.
std::string describe_wait_status(int status);

// Reads a whole file; empty if it cannot be read.
std::string read_file(const std::string& path);

// Makes the folder `path` (its parent must exist), open to this user
// alone, as a runtime folder must be; returns `path`.
std::string make_private_dir(const std::string& path);
