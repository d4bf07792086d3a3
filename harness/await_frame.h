// Waiting for the viewer to paint what it should.
#pragma once

#include "expected_frame.h"
#include "image.h"

#include <X11/Xlib.h>
#include <chrono>

struct AwaitedFrame {
    Image actual;               // the last grab
    FrameComparison comparison; // of the last grab against the expectation
};

// Grabs the window until it shows the expected frame or `timeout` passes.
AwaitedFrame await_frame(Display* dpy, Window window, const ExpectedFrame& expected, std::chrono::milliseconds timeout);
