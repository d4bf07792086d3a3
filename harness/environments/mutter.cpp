#include "mutter.h"

#include "local_user.h"
#include "readiness.h"
#include "session_bus.h"
#include "window_manager.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The display mutter chose, from the line it logs when it sets up Xwayland
// ("Using public X11 display :0, (using :1 for managed services)").
std::string logged_display(const std::string& log)
{
    const std::string said = "Using public X11 display ";
    const auto at = log.find(said);
    const auto end = at == std::string::npos ? at : log.find_first_of(",\n", at);
    return end == std::string::npos ? "" : log.substr(at + said.size(), end - at - said.size());
}

// The cookie file mutter writes in its runtime directory for Xwayland.
std::string cookie_file(const std::string& runtime_dir)
{
    const std::filesystem::directory_iterator entries(runtime_dir);
    const auto cookie = std::find_if(begin(entries), end(entries), [](const std::filesystem::directory_entry& entry) {
        return entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0;
    });
    return cookie == end(entries) ? "" : cookie->path().string();
}

} // namespace

RunningEnvironment start_mutter(const std::string& work_dir)
{
    // Its own runtime directory, as logind gives a session, private as
    // mutter wants it; the memory backend keeps the user's GNOME settings out,
    // and its own XDG directories the rest of the user's home.
    const std::string runtime_dir = make_private_dir(work_dir + "/mutter-runtime");
    const std::string log = work_dir + "/mutter-stderr.txt";
    RunningEnvironment env;
    SessionBus bus = start_session_bus(work_dir);
    env.helpers.push_back(std::move(bus.daemon));
    std::vector<std::string> mutter_env = private_user_dirs(work_dir + "/mutter-home");
    mutter_env.insert(mutter_env.end(), {"XDG_RUNTIME_DIR=" + runtime_dir, "DBUS_SESSION_BUS_ADDRESS=" + bus.address,
                                         "GSETTINGS_BACKEND=memory"});
    Child& mutter =
        env.helpers.emplace_back(spawn_service({"mutter", "--headless", "--wayland", "--virtual-monitor",
                                                std::to_string(screen_width) + "x" + std::to_string(screen_height)},
                                               "", log, mutter_env));
    std::string x_display;
    std::string xauthority;
    const bool chosen = wait_while_running(mutter, std::chrono::seconds(30), files_in({work_dir, runtime_dir}), [&] {
        x_display = logged_display(read_file(log));
        xauthority = cookie_file(runtime_dir);
        return !x_display.empty() && !xauthority.empty();
    });
    if (!chosen) {
        throw std::runtime_error("mutter set up no Xwayland; its log:\n" + read_file(log));
    }
    admit_local_user(x_display, xauthority, work_dir, std::chrono::seconds(30));
    await_window_manager(mutter, x_display, "mutter", log, std::chrono::seconds(30));
    env.show_on(x_display);
    env.client_env = {"XAUTHORITY=" + xauthority};
    return env;
}
