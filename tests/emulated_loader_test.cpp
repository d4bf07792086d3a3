// Another architecture's programs under qemu-user -L ROOT: every file the
// loader reads, the libraries it loads or dlopen loads and its cache, must
// come from ROOT. qemu opens ROOT/PATH when that exists and this
// machine's PATH otherwise, so a root without a loader cache of its own
// lets the emulated loader read this machine's /etc/ld.so.cache, and on
// an amd64 machine with the multilib packages it then loads /lib32's
// libraries in place of the root's.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "x_window.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>

namespace {

enum class Program { viewer, probe };

void PrintTo(Program which, std::ostream* out)
{
    *out << (which == Program::viewer ? "viewer" : "probe");
}

// What the loader reads: shared objects, its cache and its preload list.
bool read_by_the_loader(const std::string& path)
{
    static const std::regex loader_file(R"((\.so(\.[0-9.]+)?|/etc/ld\.so\.(cache|preload))$)");
    return std::regex_search(path, loader_file);
}

// The paths that qemu's -strace shows the guest opening with success.
std::vector<std::string> opened_paths(const std::string& strace)
{
    static const std::regex opened(R"re(^[0-9]+ open(at)?\((AT_FDCWD,)?"([^"]+)",.*\) = [0-9]+$)re");
    std::vector<std::string> paths;
    std::istringstream lines(strace);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, match, opened)) {
            paths.push_back(match[3]);
        }
    }
    return paths;
}

// Where qemu -L root takes `path` from: the root's file when there is one.
bool taken_from_root(const std::filesystem::path& root, const std::string& path)
{
    std::error_code error;
    const auto in_root = std::filesystem::canonical(root / std::filesystem::path(path).relative_path(), error);
    if (error) {
        return false;
    }
    const auto [end, at] = std::mismatch(root.begin(), root.end(), in_root.begin(), in_root.end());
    return end == root.end();
}

class EmulatedLoader : public OnXvfb, public ::testing::WithParamInterface<Program> {};

TEST_P(EmulatedLoader, ReadsOnlyTheRootsCacheAndLibraries)
{
    ASSERT_FALSE(emulator_root().empty()) << "these tests are for programs run under qemu-user";
    const std::vector<std::string> strace = {"QEMU_STRACE=1"};
    if (GetParam() == Program::probe) {
        start(probe_path(), {}, strace);
    } else {
        // Up to its window, which takes the GL driver; mips64el's viewer
        // may die of its known fault soon after, which does not matter here.
        start(viewer_path(), {}, strace);
        window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(30));
        if (window != 0) {
            send_delete_window(dpy, window);
        }
    }
    ASSERT_TRUE(program.wait_for_exit(std::chrono::seconds(30)).has_value()) << "still running after 30 s";

    const std::filesystem::path root = std::filesystem::canonical(emulator_root());
    std::vector<std::string> loaded;
    std::vector<std::string> from_outside;
    for (const std::string& path : opened_paths(program_stderr())) {
        if (read_by_the_loader(path)) {
            loaded.push_back(path);
            if (!taken_from_root(root, path)) {
                from_outside.push_back(path);
            }
        }
    }
    // The loader's cache and the GL driver, so the run got as far as the window:
    // a DRI driver (Mesa 22), or the gallium library that Mesa 25's GLX loads
    // itself.
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "/etc/ld.so.cache"), loaded.end()) << "the loader read no cache";
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const std::string& path) {
        return path.find("_dri.so") != std::string::npos || path.find("/libgallium-") != std::string::npos;
    })) << "no GL driver was loaded: the program did not get to its window";
    EXPECT_TRUE(from_outside.empty()) << "read from this machine, not from " << root << ":\n"
                                      << ::testing::PrintToString(from_outside);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, EmulatedLoader, ::testing::Values(Program::viewer, Program::probe),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return ::testing::PrintToString(info.param);
                         });

} // namespace
