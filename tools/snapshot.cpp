// halvorinde-snapshot: runs the viewer on a private virtual X server, waits
// until the triangle is painted, saves the window as a PNG, closes the
// window the way a window manager would, and prints the PNG's path.
//
//   halvorinde-snapshot OUTPUT.png VIEWER [VIEWER-ARGUMENTS...]

#include "await_frame.h"
#include "child_process.h"
#include "temp_dir.h"
#include "x_window.h"
#include "xvfb.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>

namespace {

// Throws when the viewer does not show the expected picture or end as it should.
void snapshot(const std::string& output, const std::vector<std::string>& viewer_argv)
{
    // Ended in reverse: the viewer, the connection, the server, the folder.
    const TempDir dir("halvorinde-snapshot-");
    const std::string err_path = dir.path() + "/stderr.txt";
    const XServer server = start_xvfb(1024, 768);
    const XConnection connection = open_display(server.display);
    Display* dpy = connection.get();
    Child viewer = spawn(viewer_argv, server.display, err_path);
    const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(30));
    if (window == None) {
        throw std::runtime_error("the viewer opened no window; it said:\n" + read_file(err_path));
    }
    const WindowGeometry g = window_geometry(dpy, window);
    const AwaitedFrame frame = await_frame(dpy, window, expected_frame(g.width, g.height), std::chrono::seconds(30));
    write_png(frame.actual, output);
    if (frame.comparison.mismatches != 0) {
        throw std::runtime_error("the window does not show the expected triangle: " + frame.comparison.first_mismatch);
    }
    send_delete_window(dpy, window);
    const auto status = viewer.wait_for_exit(std::chrono::seconds(10));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("the viewer did not end with status 0 when its window was closed");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: halvorinde-snapshot OUTPUT.png VIEWER [VIEWER-ARGUMENTS...]\n";
        return 2;
    }
    try {
        const std::string output = std::filesystem::absolute(argv[1]).string();
        snapshot(output, std::vector<std::string>(argv + 2, argv + argc));
        std::cout << output << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "halvorinde-snapshot: " << e.what() << "\n";
        return 1;
    }
}
