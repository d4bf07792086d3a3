// An environment the programs run in, as it runs: its servers and helpers,
// ended with it.
#pragma once

#include "child_process.h"
#include "xvfb.h"

#include <string>
#include <vector>

// The screen every environment gives the programs.
constexpr int screen_width = 1024;
constexpr int screen_height = 768;

// Ended by its owner: the helpers, each with what it started (a
// compositor's Xwayland), last first, then the servers, innermost first.
struct RunningEnvironment {
    RunningEnvironment() = default;
    RunningEnvironment(const RunningEnvironment&) = delete;
    RunningEnvironment& operator=(const RunningEnvironment&) = delete;
    RunningEnvironment(RunningEnvironment&&) noexcept = default;
    RunningEnvironment& operator=(RunningEnvironment&& other) noexcept;
    ~RunningEnvironment();

    // Ends it now. Safe to call twice.
    void stop();

    // Sets both the programs' display and the one for looking at the screen.
    void show_on(const std::string& x_display_name);

    std::string display;                    // what the programs get as DISPLAY
    std::string x_display;                  // a local connection to the same screen, for looking at it
    std::vector<std::string> client_env;    // e.g. the Mesa driver to use
    std::vector<XServer> servers;           // outermost first
    std::vector<Child> helpers;             // window manager, forward
    std::string forward_log;                // where the TCP forward logs its connections; empty without one
    std::vector<std::string> close_command; // for Closing::manager_command, e.g. the manager's IPC client
};

// A fresh Xvfb of the screen's size, the programs' display, with `client_env`
// for them.
RunningEnvironment on_xvfb(std::vector<std::string> client_env = {});
