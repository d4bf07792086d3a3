#include "weston.h"

#include <filesystem>
#include <stdexcept>

Weston start_weston(const std::string& work_dir)
{
    const std::string runtime_dir = make_private_dir(work_dir + "/wayland");
    const std::string log = work_dir + "/weston.log";
    // The same options for weston 10 and 14: 14 still takes the backend's
    // module name and --use-pixman, as aliases. No idle blanking.
    Weston weston;
    weston.compositor = spawn({"weston", "--backend=headless-backend.so", "--xwayland", "--socket=wayland-0",
                               "--width=1024", "--height=768", "--idle-time=0", "--use-pixman", "--log=" + log},
                              "", work_dir + "/weston-stderr.txt", {"XDG_RUNTIME_DIR=" + runtime_dir});
    const std::string ready = "xserver listening on display ";
    const bool listening = wait_while_running(weston.compositor, std::chrono::seconds(30), [&] {
        const std::string text = read_file(log);
        const auto at = text.find(ready);
        const auto end = at == std::string::npos ? at : text.find('\n', at);
        if (end == std::string::npos || !std::filesystem::exists(runtime_dir + "/wayland-0")) {
            return false;
        }
        weston.x_display = text.substr(at + ready.size(), end - at - ready.size());
        return true;
    });
    if (!listening) {
        const std::string what =
            weston.compositor.pid <= 0 ? "weston ended at start" : "weston's X window manager did not start listening";
        kill_child(weston.compositor);
        throw std::runtime_error(what + "; its log:\n" + read_file(log));
    }
    return weston;
}
