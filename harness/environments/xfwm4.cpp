#include "xfwm4.h"

#include "readiness.h"
#include "session_bus.h"
#include "window_manager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// Where D-Bus would start xfconfd from: the Exec line of its service file.
std::string xfconfd_program()
{
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(data_dirs != nullptr && *data_dirs != '\0' ? data_dirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::ifstream service(dir + "/dbus-1/services/org.xfce.Xfconf.service");
        for (std::string line; std::getline(service, line);) {
            if (line.rfind("Exec=", 0) == 0) {
                return line.substr(5);
            }
        }
    }
    throw std::runtime_error("no D-Bus service file says where xfconfd is");
}

// xfwm4 takes its keys from xfconfd, which has them from the defaults Xfce
// installs (Alt+F4 closes); without it, xfwm4 has none. Ready once it
// serves that one. As in a user's first Xfce session, xfwm4 then copies the
// defaults into the user's own keys, reloading with each: its first second.
Child start_xfconfd(const std::vector<std::string>& env, const std::string& stderr_path)
{
    Child settings = spawn_service({xfconfd_program()}, "", stderr_path, env);
    const std::vector<std::string> query = {"xfconf-query", "-c", "xfce4-keyboard-shortcuts", "-p",
                                            "/xfwm4/default/<Alt>F4"};
    // Its name on the bus shows no file or event here: it is asked again
    // every few milliseconds.
    Signs signs;
    signs.recheck = std::chrono::milliseconds(10);
    if (!wait_while_running(settings, std::chrono::seconds(10), signs,
                            [&] { return run_succeeds(query, "", std::chrono::seconds(5), "", env); })) {
        throw std::runtime_error("xfconfd did not serve xfwm4's keys; its stderr:\n" + read_file(stderr_path));
    }
    return settings;
}

} // namespace

RunningEnvironment start_xfwm4(const std::string& work_dir)
{
    RunningEnvironment env = on_xvfb();
    const std::string dir = make_private_dir(work_dir + "/xfwm4");
    // A session bus that starts no services: xfconfd is started here
    // instead, so that it ends with the rest. Ended in reverse: the manager,
    // then its settings, then their bus.
    SessionBus bus = start_session_bus(dir);
    env.helpers.push_back(std::move(bus.daemon));
    // Settings and session files in the work directory, not the user's; GTK
    // without its accessibility bus, dconf or gvfs, which would want daemons
    // of their own.
    std::vector<std::string> xfce_env = private_user_dirs(dir);
    xfce_env.insert(xfce_env.end(), {"DBUS_SESSION_BUS_ADDRESS=" + bus.address, "HOME=" + dir, "XDG_RUNTIME_DIR=" + dir,
                                     "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "GIO_USE_VFS=local"});
    env.helpers.push_back(start_xfconfd(xfce_env, work_dir + "/xfconfd-stderr.txt"));
    const std::string stderr_path = work_dir + "/xfwm4-stderr.txt";
    Child& xfwm4 = env.helpers.emplace_back(
        spawn_service({"xfwm4", "--compositor=off", "--sm-client-disable"}, env.display, stderr_path, xfce_env));
    await_window_manager(xfwm4, env.display, "xfwm4", stderr_path, std::chrono::seconds(20));
    return env;
}
