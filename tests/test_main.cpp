// Every test binary's main: the tests run under a keeper that ends all they
// started however they end, in a home of their own whatever HOME the binary
// was given, and a test run that leaves anything running when it has ended
// fails.
#include <gtest/gtest.h>

#include "private_home.h"
#include "process_tree.h"
#include "test_keeper.h"

#include <unistd.h>

namespace {

// What each owner ended it has reaped, or waited for, before it returned;
// what a tool killed on a test's behalf (wineserver -k) is given a moment
// to finish dying, and nothing else may run then.
class NothingLeftRunning : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::string left;
        for (const std::string& process : still_running_below(getpid(), std::chrono::seconds(2))) {
            left += "\n  " + process;
        }
        EXPECT_EQ(left, "") << "still running when the tests had ended";
    }
};

} // namespace

int main(int argc, char** argv)
{
    run_under_a_keeper();
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateHome home;
    ::testing::AddGlobalTestEnvironment(new NothingLeftRunning);
    return RUN_ALL_TESTS();
}
