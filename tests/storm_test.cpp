// A resize and expose storm, as a frantic window manager would produce it.
//
// The viewer runs with MESA_DEBUG=1, so Mesa reports any GL error it sees
// on stderr as "Mesa: User error", and with the call recorder, which shows
// which sizes it really handled. Twice 320 sizes from a seeded generator,
// including 1x1, 1x4000, 4000x1 and 4096x4096, are applied with floods of
// expose events between them; GLUT may coalesce the ordinary ones, but each
// extreme is held until the viewer has reshaped to it and drawn a frame.
// Afterwards the viewer must still run, have caused no GL error, paint the
// right picture at the final size, and hold no more memory than the GL
// stack keeps for itself (see the bounds below).

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "await_frame.h"
#include "call_record.h"
#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace {

struct Size {
    int width;
    int height;
};

// Extremes first among every 80 steps, the rest spread log-uniformly so that
// thin, tiny and huge windows all come up often.
std::vector<Size> storm_sizes(unsigned seed, int count)
{
    const Size extremes[] = {{1, 1}, {1, 4000}, {4000, 1}, {4096, 4096}};
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> log_side(0.0, std::log(4096.0));
    std::vector<Size> sizes;
    for (int i = 0; i < count; ++i) {
        if (i % 80 < 4) {
            sizes.push_back(extremes[i % 80]);
        } else {
            sizes.push_back(
                {static_cast<int>(std::exp(log_side(random))), static_cast<int>(std::exp(log_side(random)))});
        }
    }
    return sizes;
}

long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

class Storm : public OnXvfb {
protected:
    Storm()
    {
        screen_width = 4096;
        screen_height = 4096;
    }

    std::string record() const { return work_dir + "/calls.txt"; }

    // Returns the number of expose events sent.
    long run_storm(unsigned seed)
    {
        std::mt19937 random(seed ^ 0x5eedU);
        std::uniform_int_distribution<int> flood(0, 12);
        long exposes = 0;
        const auto sizes = storm_sizes(seed, size_count);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Size s = sizes[i];
            const bool extreme = i % 80 < 4;
            // Only an extreme is waited for, so only then is the record read.
            const std::size_t lines_before = extreme ? read_lines(record()).size() : 0;
            XResizeWindow(dpy, window, static_cast<unsigned>(s.width), static_cast<unsigned>(s.height));
            for (int n = flood(random); n > 0; --n, ++exposes) {
                XClearArea(dpy, window, 0, 0, 0, 0, True);
            }
            XSync(dpy, False);
            if (extreme) {
                EXPECT_TRUE(await_line_then_frame(record(), reshape_begin(s.width, s.height), lines_before,
                                                  std::chrono::seconds(30)))
                    << "the viewer never drew at " << s.width << "x" << s.height;
            }
        }
        return exposes;
    }

    // Settles at a size and waits until the viewer shows the frame for it.
    void settle(int width, int height)
    {
        ASSERT_TRUE(resize_window(dpy, window, width, height, std::chrono::seconds(20)));
        const AwaitedFrame frame = await_frame(dpy, window, expected_frame(width, height), std::chrono::seconds(60));
        ASSERT_EQ(frame.comparison.mismatches, 0)
            << "at " << width << "x" << height << ": " << frame.comparison.first_mismatch;
        ASSERT_GT(frame.comparison.interior_compared, 10000);
    }

    static constexpr int size_count = 320;
};

TEST_F(Storm, LeavesTheViewerRunningCorrectAndNoLarger)
{
    std::vector<std::string> env = recorder_env(record());
    env.insert(env.end(), {"MESA_DEBUG=1", "MALLOC_MMAP_THRESHOLD_=131072"});
    ASSERT_NO_FATAL_FAILURE(start_viewer({}, env));
    ASSERT_NO_FATAL_FAILURE(settle(320, 320));
    const long before = resident_kib(program.pid());

    const long exposes = run_storm(20261222U);
    ASSERT_NO_FATAL_FAILURE(settle(640, 480)); // the final size: the picture must follow
    ASSERT_NO_FATAL_FAILURE(settle(320, 320));
    const long after_first = resident_kib(program.pid());

    const long more_exposes = run_storm(20261223U);
    ASSERT_NO_FATAL_FAILURE(settle(320, 320));
    const long after_second = resident_kib(program.pid());

    const long last_exposes = run_storm(20261224U);
    ASSERT_NO_FATAL_FAILURE(settle(320, 320));
    const long after_third = resident_kib(program.pid());

    EXPECT_FALSE(program.wait_for_exit(std::chrono::milliseconds(0)).has_value()) << "the viewer ended";
    const std::string err = program_stderr();
    EXPECT_EQ(err.find("Mesa: User error"), std::string::npos) << err;

    long reshapes = 0;
    long displays = 0;
    for (const auto& line : read_lines(record())) {
        reshapes += line.rfind("begin reshape", 0) == 0 ? 1 : 0;
        displays += line == "begin display()" ? 1 : 0;
    }
    std::cout << "storm: " << 3 * size_count << " sizes, " << exposes + more_exposes + last_exposes
              << " exposes; the viewer ran " << reshapes << " reshapes and " << displays << " frames; resident "
              << before << " KiB after the first frame, " << after_first << " KiB after one storm, " << after_second
              << " KiB after two, " << after_third << " KiB after three\n";
#ifdef HALVORINDE_SANITIZED
    // Resident memory is the sanitizers' own here (shadow memory, quarantine);
    // the bounds are checked in the plain build. Everything above still holds.
    std::cout << "memory bounds not checked under the sanitizers\n";
#else
    // glibc's mmap threshold is fixed above, so every buffer over 128 KiB is
    // a mapping of its own that goes back to the kernel when freed; what
    // stays resident is what the viewer and the GL stack really keep. (With
    // glibc's sliding threshold, freed frame buffers stay in the heap for
    // reuse instead: a plateau near 30 MiB above the start that says nothing
    // about leaks.)
    // The first storm may leave a one-time high-water mark: Xlib keeps the
    // queue entries of every event that waited at once, and small heap
    // arenas keep their peak. How far the viewer falls behind the flood, and
    // so the mark, depends on the cores: measured 0.1 MiB with 15 and 3.6
    // MiB with 2. 8 MiB allows for that and is still an eighth of one
    // leaked 4096x4096 colour buffer.
    EXPECT_LE(after_first - before, 8 * 1024) << "the storm left memory behind";
    // The later storms find that mark in place and must add nothing. One of
    // them may still raise it, on a machine so loaded that the viewer falls
    // further behind than in the first (1.8 MiB seen under four parallel
    // builds); a leak grows with each. So the smaller of the two steps must
    // stay under 1 MiB: any per-storm leak of a buffer, even of a 512x512
    // window, shows there.
    EXPECT_LE(std::min(after_second - after_first, after_third - after_second), 1024)
        << "memory grows with every storm";
#endif
}

} // namespace
