#include "kwin.h"

#include "x_window.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace {

bool runs(const std::string& program)
{
    Child version = spawn({program, "--version"}, "");
    const auto status = wait_for_exit(version, std::chrono::seconds(10));
    kill_child(version);
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// kwin_wayland carries the file capability cap_sys_resource, and exec fails
// where the bounding set lacks it, as in some containers; a copy without
// the capability runs there.
std::string runnable_kwin(const std::string& work_dir)
{
    if (runs("kwin_wayland")) {
        return "kwin_wayland";
    }
    std::string copy = work_dir + "/kwin_wayland";
    std::filesystem::copy_file(find_on_path("kwin_wayland"), copy);
    if (!runs(copy)) {
        throw std::runtime_error("neither kwin_wayland nor a copy of it without its capability runs");
    }
    return copy;
}

} // namespace

Kwin start_kwin(const std::string& work_dir, int width, int height)
{
    const std::string runtime_dir = work_dir + "/kwin-runtime";
    std::filesystem::create_directory(runtime_dir);
    std::filesystem::permissions(runtime_dir, std::filesystem::perms::owner_all);
    // KWin starts this once Xwayland and its window manager run, with the
    // DISPLAY and XAUTHORITY it gives X clients; written whole, then renamed.
    const std::string report = work_dir + "/kwin-x-display.txt";
    const std::string reporter = work_dir + "/report-x-display";
    std::ofstream(reporter) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"${XAUTHORITY:-}\" > '" << report
                            << ".new' && mv '" << report << ".new' '" << report << "'\n";
    std::filesystem::permissions(reporter, std::filesystem::perms::owner_all);
    const std::string log = work_dir + "/kwin-stderr.txt";
    // Its configuration in the work dir, not the user's; no session bus, and
    // not the user's either.
    Kwin kwin;
    kwin.compositor =
        spawn({runnable_kwin(work_dir), "--virtual", "--xwayland", "--socket=wayland-0",
               "--width=" + std::to_string(width), "--height=" + std::to_string(height), "'" + reporter + "'"},
              "", log,
              {"XDG_RUNTIME_DIR=" + runtime_dir, "XDG_CONFIG_HOME=" + work_dir + "/kwin-config",
               "DBUS_SESSION_BUS_ADDRESS=unix:path=" + work_dir + "/no-session-bus"});
    try {
        const bool started = wait_while_running(kwin.compositor, std::chrono::seconds(30),
                                                [&] { return std::filesystem::exists(report); });
        if (!started) {
            throw std::runtime_error("KWin did not start its X clients; its log:\n" + read_file(log));
        }
        std::ifstream lines(report);
        std::getline(lines, kwin.x_display);
        std::getline(lines, kwin.xauthority);
        if (!kwin.xauthority.empty()) {
            admit_local_user(kwin.x_display, kwin.xauthority, work_dir, std::chrono::seconds(30));
        }
        Display* dpy = open_display(kwin.x_display);
        const bool managing = wait_while_running(kwin.compositor, std::chrono::seconds(30),
                                                 [&] { return wait_for_window_manager(dpy, std::chrono::seconds(0)); });
        XCloseDisplay(dpy);
        if (!managing) {
            throw std::runtime_error("KWin did not start managing X windows; its log:\n" + read_file(log));
        }
    } catch (...) {
        kill_child(kwin.compositor);
        throw;
    }
    return kwin;
}
