#include "display_environment.h"

#include "evilwm.h"
#include "i3.h"
#include "kwin.h"
#include "mutter.h"
#include "sway.h"
#include "tcp_forward.h"
#include "weston.h"
#include "xfwm4.h"

#include <X11/Xlib.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

constexpr int screen_width = 1024;
constexpr int screen_height = 768;

RunningEnvironment on_xvfb(std::vector<std::string> client_env)
{
    RunningEnvironment env;
    env.servers.push_back(start_xvfb(screen_width, screen_height));
    env.display = env.servers.back().display;
    env.x_display = env.display;
    env.client_env = std::move(client_env);
    return env;
}

RunningEnvironment softpipe(const std::string& /*work_dir*/)
{
    return on_xvfb({"GALLIUM_DRIVER=softpipe"});
}

// Zink on lavapipe, Mesa's Vulkan rasteriser. GALLIUM_DRIVER=zink instead
// leaves the window black. The Vulkan loader wants a runtime directory, as
// every desktop session has.
RunningEnvironment zink(const std::string& work_dir)
{
    const std::string runtime_dir = make_private_dir(work_dir + "/runtime");
    return on_xvfb({"MESA_LOADER_DRIVER_OVERRIDE=zink", "LIBGL_ALWAYS_SOFTWARE=1", "XDG_RUNTIME_DIR=" + runtime_dir});
}

// Mesa renders on the client and sends the pixels over the forward.
RunningEnvironment remote_x(const std::string& work_dir)
{
    RunningEnvironment env = on_xvfb({});
    env.forward_log = work_dir + "/socat.txt";
    TcpForward forward = start_tcp_forward(env.display, env.forward_log);
    env.helpers.push_back(std::move(forward.forward));
    env.display = forward.display;
    return env;
}

RunningEnvironment xephyr(const std::string& /*work_dir*/)
{
    RunningEnvironment env = on_xvfb({});
    const std::string screen = std::to_string(screen_width) + "x" + std::to_string(screen_height);
    env.servers.push_back(start_x_server({"Xephyr", "-screen", screen, "-nolisten", "tcp", "-noreset"}, env.display));
    env.display = env.servers.back().display;
    env.x_display = env.display;
    return env;
}

// No authentication and no TCP port: viewers connect through a private socket.
RunningEnvironment xvnc(const std::string& work_dir)
{
    RunningEnvironment env;
    const std::string geometry = std::to_string(screen_width) + "x" + std::to_string(screen_height);
    env.servers.push_back(
        start_x_server({"Xvnc", "-geometry", geometry, "-depth", "24", "-SecurityTypes", "None", "-rfbport", "-1",
                        "-rfbunixpath", work_dir + "/vnc.socket", "-nolisten", "tcp", "-noreset"}));
    env.display = env.servers.back().display;
    env.x_display = env.display;
    return env;
}

// evilwm puts its frame where the client asked (USPosition) and closes the window under
// the pointer on Ctrl+Alt+Escape by sending it WM_DELETE_WINDOW.
RunningEnvironment evilwm(const std::string& work_dir)
{
    RunningEnvironment env = on_xvfb({});
    env.helpers.push_back(
        start_evilwm("evilwm", env.display, work_dir + "/evilwm-stderr.txt", std::chrono::seconds(20)));
    return env;
}

// A real Xorg server on its dummy video driver, as a desktop's X server is
// but for the screen. Run from its folder with the configuration named
// relative to it, as Xorg allows a user who is not root; -keeptty, as no
// virtual terminal is there to take.
RunningEnvironment xorg(const std::string& work_dir)
{
    const std::string mode = std::to_string(screen_width) + "x" + std::to_string(screen_height);
    std::ofstream("" + work_dir + "/xorg.conf") << R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5-1000
    VertRefresh 5-200
    Modeline ")" << mode << R"(" 18.71 1024 1056 1120 1152 768 770 773 778
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes ")" << mode << R"("
    EndSubSection
EndSection
)";
    RunningEnvironment env;
    env.servers.push_back(
        start_x_server({"/usr/lib/xorg/Xorg", "-config", "xorg.conf", "-logfile", work_dir + "/xorg.log", "-noreset",
                        "-nolisten", "tcp", "-novtswitch", "-sharevts", "-keeptty"},
                       {}, work_dir));
    env.display = env.servers.back().display;
    env.x_display = env.display;
    return env;
}

// Xwayland under weston. weston's X window manager frames the window and
// places it itself; it has no close of its own that can be reached without
// a pointer (its frame's close button sends WM_DELETE_WINDOW), and any XTest
// pointer event crashes weston 10's Xwayland, so none is sent there.
RunningEnvironment xwayland(const std::string& work_dir)
{
    Weston weston = start_weston(work_dir);
    RunningEnvironment env;
    env.helpers.push_back(std::move(weston.compositor));
    env.display = weston.x_display;
    env.x_display = env.display;
    return env;
}

// GNOME's compositor. Its Xwayland wants the cookie mutter gives X clients;
// XTest on Xwayland does not reach mutter's own keys, so a window is closed
// as the overview closes it.
RunningEnvironment mutter(const std::string& work_dir)
{
    Mutter mutter = start_mutter(work_dir, screen_width, screen_height);
    RunningEnvironment env;
    env.helpers.push_back(std::move(mutter.bus.daemon));
    env.helpers.push_back(std::move(mutter.compositor));
    env.display = mutter.x_display;
    env.x_display = env.display;
    env.client_env = {"XAUTHORITY=" + mutter.xauthority};
    return env;
}

// KDE Plasma's compositor; as for mutter, a window is closed as its task
// manager closes it.
RunningEnvironment kwin(const std::string& work_dir)
{
    Kwin kwin = start_kwin(work_dir, screen_width, screen_height);
    RunningEnvironment env;
    env.helpers.push_back(std::move(kwin.compositor));
    env.display = kwin.x_display;
    env.x_display = env.display;
    if (!kwin.xauthority.empty()) {
        env.client_env = {"XAUTHORITY=" + kwin.xauthority};
    }
    return env;
}

// Xwayland under sway, which floats the viewer's window by its title, as a
// user's rule would, and centres it. sway ignores _NET_CLOSE_WINDOW; its
// own kill sends WM_DELETE_WINDOW.
RunningEnvironment sway(const std::string& work_dir)
{
    Sway compositor = start_sway(work_dir, screen_width, screen_height);
    RunningEnvironment env;
    env.helpers.push_back(std::move(compositor.compositor));
    env.display = compositor.x_display;
    env.x_display = env.display;
    env.close_command = {"swaymsg", "-s", compositor.ipc_socket, "[title=\"Halvorinde\"] kill"};
    return env;
}

// i3 with the window floating puts its frame where the client asked; tiled,
// the window gets its tile. Its kill sends WM_DELETE_WINDOW.
RunningEnvironment on_i3(const std::string& work_dir, I3Windows windows)
{
    RunningEnvironment env = on_xvfb({});
    I3 i3 = start_i3(env.display, work_dir, windows);
    env.helpers.push_back(std::move(i3.manager));
    env.close_command = {"i3-msg", "-s", i3.ipc_socket, "[title=\"Halvorinde\"] kill"};
    return env;
}

RunningEnvironment i3_floating(const std::string& work_dir)
{
    return on_i3(work_dir, I3Windows::floating);
}

RunningEnvironment i3_tiled(const std::string& work_dir)
{
    return on_i3(work_dir, I3Windows::tiled);
}

// xfwm4 puts its frame where the client asked and closes the focused window
// on its own Alt+F4, which XTest's keys reach.
RunningEnvironment xfwm4(const std::string& work_dir)
{
    RunningEnvironment env = on_xvfb({});
    Xfwm4 started = start_xfwm4(env.display, work_dir);
    // Ended in reverse: the manager, then its settings, then their bus.
    env.helpers.push_back(std::move(started.bus));
    env.helpers.push_back(std::move(started.settings));
    env.helpers.push_back(std::move(started.manager));
    return env;
}

} // namespace

const std::vector<DisplayEnvironment>& working_environments()
{
    // The evidence, each looked at on a plain Xvfb too, which shows none of it:
    // Xvnc's own extension (VNC-EXTENSION in TigerVNC 1.12 on Debian 12,
    // TIGERVNC in 1.15 on Debian 13); the extension only Xorg's own device
    // layer has, and the property its dummy driver puts on the root; the atom
    // Xwayland interns at start for its window manager; the names the
    // managers give themselves (weston's, mutter's, KWin's, wlroots' X window
    // manager under sway, i3's, xfwm4's); the IPC socket's path that only i3
    // puts on the root. Every server here calls itself "The X.Org Foundation".
    static const std::vector<DisplayEnvironment> table = {
        {"Softpipe", softpipe, Placement::client, Closing::delete_window, {}, "softpipe", {}},
        {"ZinkOnLavapipe", zink, Placement::client, Closing::delete_window, {}, "zink", {}},
        {"RemoteXOverTcp", remote_x, Placement::client, Closing::delete_window, {}, "", {{Shows::tcp_forward, ""}}},
        {"Xephyr", xephyr, Placement::client, Closing::delete_window, {}, "", {{Shows::outer_window_class, "Xephyr"}}},
        {"Xvnc",
         xvnc,
         Placement::client,
         Closing::delete_window,
         {},
         "",
         {{Shows::extension, "VNC-EXTENSION|TIGERVNC"}}},
        {"XorgDummy",
         xorg,
         Placement::client,
         Closing::delete_window,
         {},
         "",
         {{Shows::extension, "XFree86-DGA"}, {Shows::root_property, "VFB_IDENT"}}},
        {"Evilwm",
         evilwm,
         Placement::frame_corner,
         Closing::window_manager_key,
         {"Control_L", "Alt_L", "Escape"},
         "",
         {{Shows::window_manager, "evilwm"}}},
        {"XwaylandUnderWeston",
         xwayland,
         Placement::by_manager,
         Closing::delete_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "Weston WM"}}},
        {"Mutter",
         mutter,
         Placement::frame_corner,
         Closing::net_close_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "Mutter"}}},
        {"Kwin",
         kwin,
         Placement::frame_corner,
         Closing::net_close_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "KWin"}}},
        {"Sway",
         sway,
         Placement::centred,
         Closing::manager_command,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "wlroots wm"}}},
        {"I3Floating",
         i3_floating,
         Placement::frame_corner,
         Closing::manager_command,
         {},
         "",
         {{Shows::root_property, "I3_SOCKET_PATH"}, {Shows::window_manager, "i3"}}},
        {"I3Tiled",
         i3_tiled,
         Placement::tiled,
         Closing::manager_command,
         {},
         "",
         {{Shows::root_property, "I3_SOCKET_PATH"}, {Shows::window_manager, "i3"}}},
        {"Xfwm4",
         xfwm4,
         Placement::frame_corner,
         Closing::window_manager_key,
         {"Alt_L", "F4"},
         "",
         {{Shows::window_manager, "Xfwm4"}}},
    };
    return table;
}

RunningEnvironment& RunningEnvironment::operator=(RunningEnvironment&& other) noexcept
{
    if (this != &other) {
        stop();
        display = std::move(other.display);
        x_display = std::move(other.x_display);
        client_env = std::move(other.client_env);
        servers = std::move(other.servers);
        helpers = std::move(other.helpers);
        forward_log = std::move(other.forward_log);
        close_command = std::move(other.close_command);
    }
    return *this;
}

RunningEnvironment::~RunningEnvironment()
{
    stop();
}

void RunningEnvironment::stop()
{
    while (!helpers.empty()) {
        helpers.pop_back();
    }
    while (!servers.empty()) {
        servers.pop_back();
    }
}
