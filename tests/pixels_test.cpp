// Pixels of the viewer's window, at several sizes.
//
// Drawn: the viewer's one triangle, smooth-shaded from half red (0.5, -0.25, -1),
// half green (-0.5, -0.25, -1) and full blue (0, 0.25, -1), in a 45 degree
// perspective, on black.
// Checked: every pixel whose centre lies more than 1.5 px inside the
// triangle's edges has the barycentric mix of the corner colours within
// +-2/255 per channel; every pixel more than 1.5 px outside is exactly black.
// The expectation comes from the scene's numbers (see expected_frame.h).
// Sizes other than the first are set with XResizeWindow while the viewer
// runs, so each one also proves that the projection follows the window.
// Under Wine a window manager (evilwm) carries the resize out, as it does a
// user's: Wine 10, unlike Wine 8, passes an X resize on to the Windows
// program only once a window manager has taken the window in (WM_STATE).

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "gl_info.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <ostream>

namespace {

struct WindowSize {
    int width;
    int height;
    long min_interior; // the check must compare at least this many interior pixels
    const char* what;
};

std::ostream& operator<<(std::ostream& out, const WindowSize& size)
{
    return out << size.width << "x" << size.height << " (" << size.what << ")";
}

// Minimums are about half of the interior the geometry gives at each size,
// so a wrong projection cannot pass by shrinking the comparison.
const WindowSize sizes[] = {
    {320, 320, 17000, "square start: cut off at both sides"},
    {640, 320, 18000, "wide: the whole triangle"},
    {320, 640, 48000, "tall: cut off at both sides, small"},
    {3, 1000, 900, "extreme: a 3 px slice through the middle"},
};

// Windows keeps a captioned window at least its minimum tracking size wide
// (over 100 px), so the 3 px slice is a size only X grants.
std::vector<WindowSize> sizes_for_this_platform()
{
    std::vector<WindowSize> granted;
    std::copy_if(std::begin(sizes), std::end(sizes), std::back_inserter(granted),
                 [](const WindowSize& s) { return !under_wine() || s.width >= 200; });
    return granted;
}

class Pixels : public OnXvfb, public ::testing::WithParamInterface<WindowSize> {};

std::string artifact_base()
{
    return artifact_dir() + "/" + current_test_name();
}

std::string save_failure_images(const ExpectedFrame& expected, const Image& actual)
{
    const std::string base = artifact_base();
    write_png(expected.colour, base + "-expected.png");
    write_png(actual, base + "-actual.png");
    write_png(difference_image(expected, actual), base + "-difference.png");
    return base + "-{expected,actual,difference}.png";
}

TEST_P(Pixels, MatchTheSceneComputedFromItsNumbers)
{
    const WindowSize size = GetParam();
    for (const char* kind : {"-expected.png", "-actual.png", "-difference.png"}) {
        std::filesystem::remove(artifact_base() + kind); // left by an earlier failing run
    }
    log_gl_renderer(server.display);
    const bool resized = size.width != 320 || size.height != 320;
    if (resized && under_wine()) {
        ASSERT_NO_FATAL_FAILURE(start_window_manager());
    }
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    if (resized) {
        // Let the first frame land, so the resize really changes a running picture.
        const ExpectedFrame first = expected_frame(320, 320);
        ASSERT_EQ(await_frame(dpy, window, first, std::chrono::seconds(20)).comparison.mismatches, 0);
        ASSERT_TRUE(resize_window(dpy, window, size.width, size.height, std::chrono::seconds(10)));
    }

    const ExpectedFrame expected = expected_frame(size.width, size.height);
    ASSERT_GE(expected.interior_count, size.min_interior) << "the expectation itself is too small";
    const AwaitedFrame frame = await_frame(dpy, window, expected, std::chrono::seconds(20));

    EXPECT_GE(frame.comparison.interior_compared, size.min_interior);
    EXPECT_GT(frame.comparison.exterior_compared, 0);
    if (frame.comparison.mismatches != 0) {
        const bool running = !program.wait_for_exit(std::chrono::milliseconds(0)).has_value();
        ADD_FAILURE() << frame.comparison.mismatches << " pixels differ; first: " << frame.comparison.first_mismatch
                      << "\nimages: " << save_failure_images(expected, frame.actual) << "\nthe viewer "
                      << (running ? "still runs" : "has ended") << "; its stderr:\n"
                      << program_stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, Pixels, ::testing::ValuesIn(sizes_for_this_platform()),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
