#include "await_frame.h"

#include "x_window.h"

#include <thread>

AwaitedFrame await_frame(Display* dpy, Window window, const ExpectedFrame& expected, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    AwaitedFrame frame;
    for (;;) {
        frame.actual = grab_window(dpy, window);
        frame.comparison = compare_frame(expected, frame.actual);
        if (frame.comparison.mismatches == 0 || std::chrono::steady_clock::now() >= deadline) {
            return frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
