// The processes below this one, read from /proc: what a test finds still
// running, and what is ended when it ends.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// A process's state ('R', 'S', 'T', 'Z', ...), parent and group.
struct ProcessStatus {
    char state = '?';
    pid_t parent = -1;
    pid_t group = -1;
};

// Reads `pid`'s from /proc; false once it is gone. Safe in a signal handler
// and after fork: it allocates nothing and calls only system calls.
bool read_process_status(pid_t pid, ProcessStatus& status);

// The live (not yet ended) processes whose parent is `parent`. Safe in a
// signal handler and after fork: it allocates nothing and calls only
// system calls. Fills `children` with up to `capacity` of them; returns how
// many there are, which may be more.
std::size_t live_children(pid_t parent, pid_t* children, std::size_t capacity);

// Kills each of this process's children with what it started, and reaps
// them, until it has none (or ten seconds have passed); what their ends
// leave is this process's once it is a subreaper, and is killed in turn.
// Safe in a signal handler.
void kill_every_child();

// The live processes below `root`, by their parents: children, theirs, and so on.
std::vector<pid_t> live_descendants(pid_t root);

// Waits up to `timeout` for every live process below `root` to end, as far
// as they can be seen from here (an orphan that went to init is not);
// returns those still running, each described as "PID NAME (parent PPID)".
std::vector<std::string> still_running_below(pid_t root, std::chrono::milliseconds timeout);
