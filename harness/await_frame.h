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

struct AwaitedOneOf {
    int shown = 0;                 // 1 for the first frame, 2 for the second, 0 for neither by the timeout
    FrameComparison against_first; // of the last grab
};

// Grabs the window until it shows `first` or `second`, looked for in that
// order, or `timeout` passes.
AwaitedOneOf await_one_of(Display* dpy, Window window, const ExpectedFrame& first, const ExpectedFrame& second,
                          std::chrono::milliseconds timeout);
