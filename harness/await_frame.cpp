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
        // No event tells that the picture changed without the Damage
        // extension, which the rig does not link: grabbed again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

AwaitedOneOf await_one_of(Display* dpy, Window window, const ExpectedFrame& first, const ExpectedFrame& second,
                          std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    AwaitedOneOf awaited;
    for (;;) {
        const Image shown = grab_window(dpy, window);
        awaited.against_first = compare_frame(first, shown);
        if (awaited.against_first.mismatches == 0) {
            awaited.shown = 1;
            return awaited;
        }
        if (compare_frame(second, shown).mismatches == 0) {
            awaited.shown = 2;
            return awaited;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return awaited;
        }
        // No event tells that the picture changed without the Damage
        // extension, which the rig does not link: grabbed again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
