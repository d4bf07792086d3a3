// Waiting for a started server or helper to be ready, by the signs it
// gives: files it makes or writes (a log line, a socket, a file its start
// script writes), or events on a connection; ending early when it dies.
#pragma once

#include "child_process.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct Signs {
    // A file made, written, closed or renamed in one of these folders.
    std::vector<std::string> folders;
    // One of these descriptors readable, such as an X connection with events.
    std::vector<int> fds;
    // For a state no event shows: how often it is looked at besides; never when zero.
    std::chrono::milliseconds recheck{0};
};

// Signs of files alone: made, written or renamed in `folders`.
Signs files_in(std::vector<std::string> folders);

// Asks `ready` at first and again on each of `signs` until it says yes
// (then true), `child` ends (then it is reaped, and false) or `timeout`
// passes (false).
bool wait_while_running(Child& child, std::chrono::milliseconds timeout, const Signs& signs,
                        const std::function<bool()>& ready);

// What follows `marker` in `text` up to the end of its line, once that line
// is whole; empty before.
std::string line_after(const std::string& text, const std::string& marker);
