// Faults of another architecture's GL stack (Mesa's software drivers under
// qemu-user), shown as they are so that a fix is noticed: each test passes
// while the fault is there and fails, saying so, once the stack is right.
// Each runs only on its architecture, where the tests the fault breaks are
// left out (tests/CMakeLists.txt).
//
// s390x (big-endian) on a little-endian X server: Mesa's software
// presentation path puts its 0xXXRRGGBB pixels into the XImage in the
// client's byte order, [XX, RR, GG, BB], and labels them with the server's.
// The server reads blue from XX, green from RR and red from GG, and the true
// blue is lost: red and green swap, and blue shows the unused fourth byte,
// which llvmpipe (the root's driver) sets to 255 where it drew a fragment
// and leaves 0 where the window was only cleared. Checked: that picture, derived from the right one, at 320x320
// and after a resize.
//
// mips64el: the viewer dies of SIGBUS on its first draw, an 8-byte store
// to a 4-byte aligned address in Mesa's software driver that qemu-user does
// not fix up. Checked: the viewer ends by SIGBUS, as qemu reports it.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using ArchitectureFault = OnXvfb;

// What the window shows of `right` with the s390x fault: in each drawn
// pixel red and green trade places and blue is 255; the black background,
// only cleared, stays black.
ExpectedFrame in_the_clients_byte_order(const ExpectedFrame& right)
{
    ExpectedFrame shown = right;
    for (std::size_t i = 0; i < shown.kind.size(); ++i) {
        if (shown.kind[i] == PixelKind::interior) {
            const Rgb pixel = right.colour.pixels[i];
            shown.colour.pixels[i] = Rgb{pixel.g, pixel.r, 255};
        }
    }
    return shown;
}

void expect_swapped_not_right(Display* dpy, Window window, int width, int height)
{
    const ExpectedFrame right = expected_frame(width, height);
    const AwaitedOneOf shown =
        await_one_of(dpy, window, in_the_clients_byte_order(right), right, std::chrono::seconds(20));
    ASSERT_NE(shown.shown, 2)
        << "at " << width << "x" << height
        << " the viewer shows the right colours: the GL stack no longer sends the client's byte "
           "order as the server's; run the pixel tests here again and drop docs/known-faults.md's "
           "entry";
    ASSERT_EQ(shown.shown, 1) << "at " << width << "x" << height
                              << " the window shows neither the fault's picture nor the right one; against the "
                                 "fault's: "
                              << shown.against_first.first_mismatch << " (" << shown.against_first.mismatches
                              << " pixels off)";
}

TEST_F(ArchitectureFault, BigEndianPixelsAreShownInTheServersByteOrder)
{
    ASSERT_NO_FATAL_FAILURE(start_viewer());
    ASSERT_NO_FATAL_FAILURE(expect_swapped_not_right(dpy, window, 320, 320));
    ASSERT_TRUE(resize_window(dpy, window, 640, 320, std::chrono::seconds(10)));
    ASSERT_NO_FATAL_FAILURE(expect_swapped_not_right(dpy, window, 640, 320));
}

TEST_F(ArchitectureFault, TheViewerDiesOfSigbusOnItsFirstDraw)
{
    start(viewer_path());
    const auto status = program.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the viewer still runs 30 s on: the GL stack no longer faults on the first "
                                       "draw; run the pixel, window and lifecycle tests here again and drop "
                                       "docs/known-faults.md's entry";
    // qemu-user reports the target's signal (MIPS numbers SIGBUS 10) and
    // then dies of the host's SIGBUS itself.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGBUS) << describe_status(*status);
    EXPECT_NE(program_stderr().find("uncaught target signal 10 (Bus error)"), std::string::npos) << "stderr:\n"
                                                                                                 << program_stderr();
}

} // namespace
