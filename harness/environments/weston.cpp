/*
 * Launches weston as a child process and finds out which X display it offers. The display number
 * is not chosen here: weston picks it and writes it to its log, so the wait reads that file again
 * at each look until the number appears, and the environment is pointed at it last.
 */
#include "weston.h"

#include "readiness.h"

#include <filesystem>
#include <stdexcept>

RunningEnvironment start_weston(const std::string& work_dir)
{
    const std::string runtime_dir = make_private_dir(work_dir + "/wayland");
    const std::string log = work_dir + "/weston.log";
    // The same options for weston 10 and 14: 14 still takes the backend's
    // module name and --use-pixman, as aliases. No idle blanking.
    RunningEnvironment env;
    Child& weston = env.helpers.emplace_back(
        spawn_service({"weston", "--backend=headless-backend.so", "--xwayland", "--socket=wayland-0",
                       "--width=" + std::to_string(screen_width), "--height=" + std::to_string(screen_height),
                       "--idle-time=0", "--use-pixman", "--log=" + log},
                      "", work_dir + "/weston-stderr.txt", {"XDG_RUNTIME_DIR=" + runtime_dir}));
    std::string x_display;
    // Both signs are needed: the log line gives the X display, the socket file shows that Wayland
    // clients can connect. The look fills x_display as it goes, so its value counts only when the
    // wait succeeds.
    const bool listening = wait_while_running(weston, std::chrono::seconds(30), files_in({work_dir, runtime_dir}), [&] {
        x_display = line_after(read_file(log), "xserver listening on display ");
        return !x_display.empty() && std::filesystem::exists(runtime_dir + "/wayland-0");
    });
    if (!listening) {
        const std::string what =
            weston.pid() <= 0 ? "weston ended at start" : "weston's X window manager did not start listening";
        throw std::runtime_error(what + "; its log:\n" + read_file(log));
    }
    env.show_on(x_display);
    return env;
}
