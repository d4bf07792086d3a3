// Each display environment ended by killing the test that starts it at the
// worst moment, its servers half started: nothing of it is left. (Its
// normal end is checked by every test that starts it: tests/test_main.cpp
// fails a test run that leaves anything running.) The test killed is this
// binary itself, running the environment's longest test, so that it is
// far from its end when its last server starts.

#include <gtest/gtest.h>

#include "display_environment.h"
#include "kill_when_started.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>

// Names the environment in gtest's messages instead of dumping its bytes.
// NOLINTNEXTLINE(misc-use-anonymous-namespace): gtest finds PrintTo by argument-dependent lookup
void PrintTo(const DisplayEnvironment& environment, std::ostream* out);

namespace {

// The process whose start is the worst moment in each environment: the last
// of its servers to start (a compositor's Xwayland, a window manager), before
// the environment is ready.
const std::map<std::string, std::string> last_to_start = {
    {"Softpipe", "Xvfb"},
    {"ZinkOnLavapipe", "Xvfb"},
    {"RemoteXOverTcp", "socat"},
    {"Xephyr", "Xephyr"},
    {"Xvnc", "Xvnc"},
    {"XorgDummy", "Xorg"},
    {"Evilwm", "evilwm"},
    {"XwaylandUnderWeston", "Xwayland"},
    {"Mutter", "Xwayland"},
    {"Kwin", "Xwayland"},
    {"Sway", "Xwayland"},
    {"I3Floating", "i3"},
    {"I3Tiled", "i3"},
    {"Xfwm4", "xfwm4"},
};

void kill_while_starting(const std::string& environment, const Killing& how)
{
    const auto last = last_to_start.find(environment);
    ASSERT_NE(last, last_to_start.end()) << "no worst moment is known for " << environment;
    kill_when_started(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=Environments/InEnvironment.ViewerShowsTheSceneAtStartAndAfterAResize/" + environment},
        last->second, how);
}

class KilledWhileStarting : public ::testing::TestWithParam<DisplayEnvironment> {};

TEST_P(KilledWhileStarting, LeavesNothingOfIt)
{
    kill_while_starting(GetParam().name, every_killing().front());
}

INSTANTIATE_TEST_SUITE_P(Environments, KilledWhileStarting, ::testing::ValuesIn(working_environments()),
                         [](const ::testing::TestParamInfo<DisplayEnvironment>& info) {
                             return std::string(info.param.name);
                         });

// Sway forks a process of its own beside Xwayland: each other way its test
// can be ended.
class SwayEndedWhileStarting : public ::testing::TestWithParam<Killing> {};

TEST_P(SwayEndedWhileStarting, LeavesNothingOfIt)
{
    kill_while_starting("Sway", GetParam());
}

std::vector<Killing> all_but_the_first(std::vector<Killing> killings)
{
    killings.erase(killings.begin());
    return killings;
}

INSTANTIATE_TEST_SUITE_P(Environments, SwayEndedWhileStarting, ::testing::ValuesIn(all_but_the_first(every_killing())),
                         [](const ::testing::TestParamInfo<Killing>& info) { return std::string(info.param.name); });

} // namespace
