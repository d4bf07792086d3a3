#include "weston.h"

#include "readiness.h"

#include <filesystem>
#include <stdexcept>

Weston start_weston(const std::string& work_dir)
{
    const std::string runtime_dir = make_private_dir(work_dir + "/wayland");
    const std::string log = work_dir + "/weston.log";
    // The same options for weston 10 and 14: 14 still takes the backend's
    // module name and --use-pixman, as aliases. No idle blanking.
    Weston weston;
    weston.compositor = spawn_service({"weston", "--backend=headless-backend.so", "--xwayland", "--socket=wayland-0",
                                       "--width=1024", "--height=768", "--idle-time=0", "--use-pixman", "--log=" + log},
                                      "", work_dir + "/weston-stderr.txt", {"XDG_RUNTIME_DIR=" + runtime_dir});
    const bool listening =
        wait_while_running(weston.compositor, std::chrono::seconds(30), {{work_dir, runtime_dir}, {}, {}}, [&] {
            weston.x_display = line_after(read_file(log), "xserver listening on display ");
            return !weston.x_display.empty() && std::filesystem::exists(runtime_dir + "/wayland-0");
        });
    if (!listening) {
        const std::string what = weston.compositor.pid() <= 0 ? "weston ended at start"
                                                              : "weston's X window manager did not start listening";
        throw std::runtime_error(what + "; its log:\n" + read_file(log));
    }
    return weston;
}
