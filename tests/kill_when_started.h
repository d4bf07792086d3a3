// Kills a test binary at the worst moment, as a process it starts has
// just started, and checks that nothing of that run is left: as ctest's
// timeout, a Ctrl-C or a kill by hand would end it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Which of the test binary's two processes (harness/test_keeper.h) is signalled.
enum class Target : unsigned char { keeper, test };

struct Killing {
    const char* name;
    Target target;
    int signal;
};

// Names it in gtest's messages.
void PrintTo(const Killing& killing, std::ostream* out);

// Runs `test_run` (a test binary, its filter), and once a process named
// `started` runs below it, freezes its test (SIGSTOP), so that it cannot
// end first, sends `how.signal` to its keeper or its test, and lets it go
// once the signal is on its way; then, as soon as both have ended, nothing
// below this process may still run, and the binary must have ended of that
// signal. Fails the current test otherwise.
void kill_when_started(const std::vector<std::string>& test_run, const std::string& started, const Killing& how);

// The signals and targets a test binary can be ended by.
std::vector<Killing> every_killing();
