// A private X server per test, and the program under test on it. Whatever
// a test started is ended with the fixture, pass or fail: the program first,
// the folder last.
#pragma once

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "child_process.h"
#include "temp_dir.h"
#include "x_connection.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <string>
#include <vector>

// Where the built programs are; set by the build.
std::string viewer_path();
std::string probe_path();

// Whether the programs are Windows programs run under Wine.
bool under_wine();

// The root of another architecture's libraries that qemu-user runs the
// programs on; empty when they run natively.
std::string emulator_root();

// A folder for what a failing test leaves for people to look at.
std::string artifact_dir();

// "Suite.Test" of the running test, usable in a file name.
std::string current_test_name();

class OnXvfb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts `program` with `args` on this test's display; stderr is kept.
    void start(const std::string& program, const std::vector<std::string>& args = {},
               const std::vector<std::string>& extra_env = {});

    // Starts the viewer and waits for its window; fails the test if none appears.
    void start_viewer(const std::vector<std::string>& args = {}, const std::vector<std::string>& extra_env = {});

    // Starts a window manager on this test's display, to be run before the
    // program, and waits until it runs. Only the Windows tests have one.
    void start_window_manager();

    // What the program wrote to stderr so far.
    std::string program_stderr() const;

    // Describes a wait status for a failure message.
    static std::string describe_status(int status);

    // The Xvfb screen; big enough for every size the tests set.
    int screen_width = 2048;
    int screen_height = 2048;

    TempDir work_folder{"halvorinde-test-"};
    const std::string work_dir = work_folder.path();
    XServer server;
    XConnection connection;
    Display* dpy = nullptr; // connection's
    Child window_manager;
    Child program;
    Window window = 0;
};
