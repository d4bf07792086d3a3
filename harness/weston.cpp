/*
 * Starts a headless weston with Xwayland for a test and returns it with the name of its X display.
 * The compositor gets a runtime folder of its own inside the work folder; its log is then reread
 * until the display is announced and the Wayland socket exists. An early exit or 30 seconds
 * without both throws, with the log in the message.
 */
#include "weston.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

Weston start_weston(const std::string& work_dir)
{
    const std::string runtime_dir = work_dir + "/wayland";
    std::filesystem::create_directory(runtime_dir);
    // Leaves access to the owner alone, as the XDG rules ask of a runtime folder.
    std::filesystem::permissions(runtime_dir, std::filesystem::perms::owner_all);
    const std::string log = work_dir + "/weston.log";
    // The same options for weston 10 and 14: 14 still takes the backend's
    // module name and --use-pixman, as aliases. No idle blanking.
    Weston weston;
    weston.compositor = spawn({"weston", "--backend=headless-backend.so", "--xwayland", "--socket=wayland-0",
                               "--width=1024", "--height=768", "--idle-time=0", "--use-pixman", "--log=" + log},
                              "", work_dir + "/weston-stderr.txt", {"XDG_RUNTIME_DIR=" + runtime_dir});
    const std::string ready = "xserver listening on display ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // A timeout of zero makes this a look rather than a wait, so the log is still read every
        // round.
        if (wait_for_exit(weston.compositor, std::chrono::milliseconds(0)).has_value()) {
            throw std::runtime_error("weston ended at start; its log:\n" + read_file(log));
        }
        const std::string text = read_file(log);
        const auto at = text.find(ready);
        const auto end = at == std::string::npos ? at : text.find('\n', at);
        // Both signs are needed: the log line, complete with its newline so that the display name
        // is not cut short, and the socket that Wayland clients connect to. From "xserver
        // listening on display :1\n" the name taken is ":1".
        if (end != std::string::npos && std::filesystem::exists(runtime_dir + "/wayland-0")) {
            weston.x_display = text.substr(at + ready.size(), end - at - ready.size());
            return weston;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill_child(weston.compositor);
    throw std::runtime_error("weston's X window manager did not start listening; its log:\n" + read_file(log));
}
