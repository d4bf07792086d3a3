// The probe's time cut into phases, from the stamps bench/phase_stamps.cpp
// writes, bounded by the bench's own exec and reap times:
//
//   start  exec to the display opened (XOpenDisplay returns; ours: inside
//          glutInit): the loader, the libraries' start, the connection
//   setup    to the window created (XCreateWindow returns): ours the rest
//            of glutInit and the choice of GLX's configuration, the floor
//            its choice of the configuration
//   current  to the GL context made current: the window's properties and
//            the context's creation
//   map      to the map seen (an Xlib event call returns MapNotify): the
//            wait glutCreateWindow makes for the map, a window manager's
//            round trip under one; the floor does not wait (0)
//   end      to the process reaped (wait4 returns): exit
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The phases' names, in order.
const std::vector<std::string>& phase_names();

struct StampedRun {
    std::vector<double> phases_ms; // in the order of phase_names()
    std::string renderer;          // GL_RENDERER of the first context made current
};

// What a run started at `exec` and reaped at `reaped` wrote to
// `stamps_path`. Throws std::runtime_error naming a stamp that is missing.
StampedRun read_stamps(const std::string& stamps_path, std::chrono::steady_clock::time_point exec,
                       std::chrono::steady_clock::time_point reaped);
