#include "viewer_fixture.h"

#include "x_window.h"
// Only the builds that start a window manager have the environments.
#ifdef HALVORINDE_WINDOW_MANAGER
#include "evilwm.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>

namespace {

// The programs the suite was built with, unless the environment names
// others: the Windows download's test points it at an unpacked ZIP.
std::string from_environment(const char* name, const char* built_in)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built_in;
}

} // namespace

std::string viewer_path()
{
    return from_environment("HALVORINDE_TEST_VIEWER", HALVORINDE_VIEWER_PATH);
}
std::string probe_path()
{
    return from_environment("HALVORINDE_TEST_PROBE", HALVORINDE_PROBE_PATH);
}

std::string emulator_root()
{
#ifdef HALVORINDE_EMULATOR_ROOT
    return HALVORINDE_EMULATOR_ROOT;
#else
    return {};
#endif
}

#ifdef HALVORINDE_WINE
bool under_wine()
{
    return true;
}

namespace {

// One Wine prefix serves all Windows tests, which the build runs one at a
// time, unless the environment names another; each test ends the prefix's
// wineserver and all its processes.
std::vector<std::string> wine_environment()
{
    return {"WINEPREFIX=" + from_environment("HALVORINDE_TEST_WINEPREFIX", HALVORINDE_WINEPREFIX), "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml="};
}

// Wine and its server without the test's own TMPDIR: Wine 10 (Debian 13)
// aborts as it starts ("free(): invalid pointer") when TMPDIR is set, and
// runs when it is not, as Wine 8 does either way.
std::vector<std::string> without_tmpdir(std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {"/usr/bin/env", "-u", "TMPDIR"});
    return argv;
}

void end_wine()
{
    for (const char* what : {"-k", "-w"}) {
        Child server = spawn(without_tmpdir({HALVORINDE_WINESERVER, what}), "", "", wine_environment());
        server.wait_for_exit(std::chrono::seconds(20));
    }
}

} // namespace
#else
bool under_wine()
{
    return false;
}
#endif

std::string artifact_dir()
{
    std::filesystem::create_directories(HALVORINDE_ARTIFACT_DIR);
    return HALVORINDE_ARTIFACT_DIR;
}

std::string current_test_name()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

void OnXvfb::SetUp()
{
    server = start_xvfb(screen_width, screen_height);
    connection = open_display(server.display);
    dpy = connection.get();
}

void OnXvfb::TearDown()
{
#ifdef HALVORINDE_WINE
    // The prefix's wineserver and what it runs are no children of this process.
    program.kill();
    end_wine();
#endif
}

void OnXvfb::start(const std::string& program_path, const std::vector<std::string>& args,
                   const std::vector<std::string>& extra_env)
{
    std::vector<std::string> argv = {program_path};
    argv.insert(argv.end(), args.begin(), args.end());
#ifdef HALVORINDE_WINE
    argv.insert(argv.begin(), HALVORINDE_WINE);
    std::vector<std::string> env = wine_environment();
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    program = spawn(without_tmpdir(argv), server.display, work_dir + "/stderr.txt", env);
#else
#ifdef HALVORINDE_EMULATOR
    // Another architecture's program: qemu-user runs it on that
    // architecture's root, with no binfmt handler needed.
    argv.insert(argv.begin(), {HALVORINDE_EMULATOR, "-L", HALVORINDE_EMULATOR_ROOT});
#endif
    program = spawn(argv, server.display, work_dir + "/stderr.txt", extra_env);
#endif
}

void OnXvfb::start_viewer(const std::vector<std::string>& args, const std::vector<std::string>& extra_env)
{
    start(viewer_path(), args, extra_env);
    window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(20));
    ASSERT_NE(window, 0U) << "the viewer showed no window titled \"Halvorinde\"; its stderr:\n" << program_stderr();
}

void OnXvfb::start_window_manager()
{
#ifdef HALVORINDE_WINDOW_MANAGER
    try {
        window_manager = start_evilwm(HALVORINDE_WINDOW_MANAGER, server.display,
                                      work_dir + "/window-manager-stderr.txt", std::chrono::seconds(10));
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
#else
    FAIL() << "this build of the tests has no window manager";
#endif
}

std::string OnXvfb::program_stderr() const
{
    return read_file(work_dir + "/stderr.txt");
}

std::string OnXvfb::describe_status(int status)
{
    return describe_wait_status(status);
}
