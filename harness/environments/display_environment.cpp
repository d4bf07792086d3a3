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
    RunningEnvironment env = on_xvfb();
    env.forward_log = work_dir + "/socat.txt";
    TcpForward forward = start_tcp_forward(env.display, env.forward_log);
    env.helpers.push_back(std::move(forward.forward));
    env.display = forward.display;
    return env;
}

RunningEnvironment xephyr(const std::string& /*work_dir*/)
{
    RunningEnvironment env = on_xvfb();
    const std::string screen = std::to_string(screen_width) + "x" + std::to_string(screen_height);
    env.servers.push_back(start_x_server({"Xephyr", "-screen", screen, "-nolisten", "tcp", "-noreset"}, env.display));
    env.show_on(env.servers.back().display);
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
    env.show_on(env.servers.back().display);
    return env;
}

// evilwm puts its frame where the client asked (USPosition) and closes the window under
// the pointer on Ctrl+Alt+Escape by sending it WM_DELETE_WINDOW.
RunningEnvironment evilwm(const std::string& work_dir)
{
    RunningEnvironment env = on_xvfb();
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
    env.show_on(env.servers.back().display);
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
         start_weston,
         Placement::by_manager,
         Closing::delete_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "Weston WM"}}},
        {"Mutter",
         start_mutter,
         Placement::frame_corner,
         Closing::net_close_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "Mutter"}}},
        {"Kwin",
         start_kwin,
         Placement::frame_corner,
         Closing::net_close_window,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "KWin"}}},
        {"Sway",
         start_sway,
         Placement::centred,
         Closing::manager_command,
         {},
         "",
         {{Shows::atom, "_XWAYLAND_ALLOW_COMMITS"}, {Shows::window_manager, "wlroots wm"}}},
        {"I3Floating",
         start_i3_floating,
         Placement::frame_corner,
         Closing::manager_command,
         {},
         "",
         {{Shows::root_property, "I3_SOCKET_PATH"}, {Shows::window_manager, "i3"}}},
        {"I3Tiled",
         start_i3_tiled,
         Placement::tiled,
         Closing::manager_command,
         {},
         "",
         {{Shows::root_property, "I3_SOCKET_PATH"}, {Shows::window_manager, "i3"}}},
        {"Xfwm4",
         start_xfwm4,
         Placement::frame_corner,
         Closing::window_manager_key,
         {"Alt_L", "F4"},
         "",
         {{Shows::window_manager, "Xfwm4"}}},
    };
    return table;
}
