#include "kwin.h"

#include "local_user.h"
#include "readiness.h"
#include "window_manager.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool runs(const std::string& program, const std::vector<std::string>& env)
{
    return run_succeeds({program, "--version"}, "", std::chrono::seconds(10), "", env);
}

// kwin_wayland carries the file capability cap_sys_resource, and exec fails
// where the bounding set lacks it, as in some containers; a copy without
// the capability runs there.
std::string runnable_kwin(const std::string& work_dir, const std::vector<std::string>& env)
{
    if (runs("kwin_wayland", env)) {
        return "kwin_wayland";
    }
    std::string copy = work_dir + "/kwin_wayland";
    std::filesystem::copy_file(find_on_path("kwin_wayland"), copy);
    if (!runs(copy, env)) {
        throw std::runtime_error("neither kwin_wayland nor a copy of it without its capability runs");
    }
    return copy;
}

struct XSocket {
    FileDescriptor fd;
    int display = -1;
};

// KWin chooses its X display by lock files, which Xvfb -displayfd does not
// write, and on its way unlinks the socket files of the displays it then
// finds in use; so it is given one. This is a display no server listens on
// and no lock or socket file names, held by a listening socket in the
// abstract namespace, where every X server on Linux listens and every Xlib
// client looks first. Nothing of it outlives the processes that hold it.
XSocket listen_on_free_display()
{
    for (int display = 0; display < 1000; ++display) {
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
        const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        if (access(name.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) {
            continue;
        }
        FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.valid()) {
            break;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(&address.sun_path[1], name.data(), name.size());
        const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
        if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
            listen(fd.get(), SOMAXCONN) == 0) {
            return {std::move(fd), display};
        }
    }
    throw std::runtime_error("no free X display to give KWin: " + std::string(std::strerror(errno)));
}

} // namespace

RunningEnvironment start_kwin(const std::string& work_dir)
{
    const std::string runtime_dir = make_private_dir(work_dir + "/kwin-runtime");
    // KWin starts this once Xwayland and its window manager run, with the
    // DISPLAY and XAUTHORITY it gives X clients; written whole, then renamed.
    const std::string report = work_dir + "/kwin-x-display.txt";
    const std::string reporter = work_dir + "/report-x-display";
    std::ofstream(reporter) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"${XAUTHORITY:-}\" > '" << report
                            << ".new' && mv '" << report << ".new' '" << report << "'\n";
    std::filesystem::permissions(reporter, std::filesystem::perms::owner_all);
    const std::string log = work_dir + "/kwin-stderr.txt";
    // Its own XDG directories, not the user's settings nor their home; no
    // session bus, and not the user's either.
    std::vector<std::string> env = private_user_dirs(work_dir + "/kwin-home");
    env.insert(env.end(), {"XDG_RUNTIME_DIR=" + runtime_dir,
                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + work_dir + "/no-session-bus"});
    const std::string program = runnable_kwin(work_dir, env);
    // The socket only for KWin, which hands it on to Xwayland.
    XSocket x_socket = listen_on_free_display();
    const std::string display = ":" + std::to_string(x_socket.display);
    Launch how;
    how.argv = {program,
                "--virtual",
                "--xwayland",
                "--xwayland-fd=" + std::to_string(x_socket.fd.get()),
                "--xwayland-display=" + display,
                "--socket=wayland-0",
                "--width=" + std::to_string(screen_width),
                "--height=" + std::to_string(screen_height),
                "'" + reporter + "'"};
    how.stderr_path = log;
    how.extra_env = env;
    how.inherited_fds.push_back(x_socket.fd.get());
    how.grace = std::chrono::seconds(5);
    RunningEnvironment running;
    Child& kwin = running.helpers.emplace_back(launch(how));
    x_socket.fd.reset();
    const bool started = wait_while_running(kwin, std::chrono::seconds(30), files_in({work_dir}),
                                            [&] { return std::filesystem::exists(report); });
    if (!started) {
        throw std::runtime_error("KWin did not start its X clients; its log:\n" + read_file(log));
    }
    std::ifstream lines(report);
    std::string x_display;
    std::string xauthority;
    std::getline(lines, x_display);
    std::getline(lines, xauthority);
    if (x_display != display) {
        throw std::runtime_error("KWin gives X clients DISPLAY=" + x_display + ", not " + display);
    }
    if (!xauthority.empty()) {
        admit_local_user(x_display, xauthority, work_dir, std::chrono::seconds(30));
        running.client_env = {"XAUTHORITY=" + xauthority};
    }
    await_window_manager(kwin, x_display, "KWin", log, std::chrono::seconds(30));
    running.show_on(x_display);
    return running;
}
