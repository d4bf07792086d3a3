// A launch that cannot watch its child (pidfd_open fails: this process runs
// with tests/pidfd_open_fails_preload.cpp) fails at once and says why, and
// leaves no child behind.

#include <gtest/gtest.h>

#include "child_process.h"
#include "process_tree.h"

#include <cerrno>
#include <stdexcept>

// Debian 12's glibc before 2.36-9+deb12u15 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

TEST(LaunchWithoutPidfds, FailsAtOnceSayingWhy)
{
    ASSERT_EQ(pidfd_open(getpid(), 0), -1) << "pidfd_open works here: this test runs with the preload that fails it";
    ASSERT_EQ(errno, ENOSYS);
    // A service's five seconds of grace, a program's none: neither is waited.
    for (const std::chrono::milliseconds grace : {std::chrono::milliseconds(5000), std::chrono::milliseconds(0)}) {
        Launch how;
        how.argv = {"sleep", "300"};
        how.grace = grace;
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        try {
            launch(how);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(message, "launch: pidfd_open failed: Function not implemented") << "grace " << grace.count();
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << "grace " << grace.count();
    }
    EXPECT_EQ(live_descendants(getpid()), std::vector<pid_t>{}) << "a child that could not be watched still runs";
}

} // namespace
