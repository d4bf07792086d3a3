// Starting and ending the programs under test.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct Child {
    pid_t pid = -1;
    std::string stderr_path; // where the child's stderr went; empty if not kept
};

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

// Starts argv[0] (looked up in $PATH when it has no slash) with the rest as
// its arguments. DISPLAY is set to `display`, or removed from the
// environment when it is empty. The child's stdout goes to `stdout_fd` (or
// is discarded when that is negative), its stderr to `stderr_path` (or is
// discarded when that is empty); `extra_env` entries ("NAME=value") are
// added to its environment.
// The child dies with the calling process, so a crashed test leaves nothing
// behind. Throws std::runtime_error when it cannot start.
Child spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& stderr_path = {},
            const std::vector<std::string>& extra_env = {}, int stdout_fd = -1);

// The strings as a null-terminated vector for exec; valid while they live.
std::vector<char*> pointers_to(std::vector<std::string>& strings);

// Waits up to `timeout` for the child to end, looking every `poll`; returns
// its wait status, or nothing if it is still running. `usage`, when given,
// receives the child's resource use.
std::optional<int> wait_for_exit(Child& child, std::chrono::microseconds timeout, rusage* usage = nullptr,
                                 std::chrono::microseconds poll = std::chrono::milliseconds(5));

// Runs argv, as spawn starts it, to its end, killing it after `timeout`;
// whether it exited with status 0.
bool run_succeeds(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds timeout,
                  const std::string& stderr_path = {}, const std::vector<std::string>& extra_env = {});

// Asks `ready` every few milliseconds until it says yes (then true), the
// child ends or `timeout` passes (then false): for a server that shows by
// some sign that it has started.
bool wait_while_running(Child& child, std::chrono::milliseconds timeout, const std::function<bool()>& ready);

// Ends the child as a service is ended: SIGTERM, then after `grace` SIGKILL.
// What it started (a compositor's Xwayland) it should end itself; whatever
// still runs `grace` later is killed. Safe to call twice.
void end_with_children(Child& child, std::chrono::milliseconds grace = std::chrono::seconds(5));

// "exit status N", "signal N" or the raw status, for failure messages.
std::string describe_wait_status(int status);

// Kills the child if it still runs and reaps it. Safe to call twice.
void kill_child(Child& child);

// Reads a whole file; empty if it cannot be read.
std::string read_file(const std::string& path);

// Makes the folder `path` (its parent must exist), open to this user
// alone, as a runtime folder must be; returns `path`.
std::string make_private_dir(const std::string& path);

// A fresh, empty directory under $TMPDIR (or /tmp) whose name starts with `prefix`.
std::string make_temp_dir(const std::string& prefix);
