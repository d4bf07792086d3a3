// Each display environment ended by killing the test that starts it at the
// worst moment, its servers half started: nothing of it is left. (Its
// normal end is checked by every test that starts it: tests/test_main.cpp
// fails a test run that leaves anything running.) The test is this binary
// itself, running an environment's shortest test; it is frozen (SIGSTOP)
// as the environment's last server starts, so that it cannot end first,
// and let go once the signal is on its way.

#include <gtest/gtest.h>

#include "child_process.h"
#include "display_environment.h"
#include "process_tree.h"
#include "temp_dir.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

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

std::string name_of(pid_t pid)
{
    std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    return comm.substr(0, comm.find('\n'));
}

// Its state, as /proc/PID/stat gives it ('T' stopped); '?' once it is gone.
char state_of(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Whether `signal` is pending for the whole of process `pid`.
bool pending(pid_t pid, int signal)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\nShdPnd:");
    if (at == std::string::npos) {
        return false;
    }
    const unsigned long long bits = std::stoull(status.substr(at + 8), nullptr, 16);
    return ((bits >> (signal - 1)) & 1U) != 0;
}

enum class Target : unsigned char { keeper, test };

struct Killing {
    const char* name;
    Target target;
    int signal;
};

// Runs `environment`'s probe test, the binary's own keeper and test, and at
// the worst moment sends `how.signal` to one of them; then nothing of it
// may be left, and the binary must have ended of that signal.
void kill_while_starting(const std::string& environment, const Killing& how)
{
    const auto marker = last_to_start.find(environment);
    ASSERT_NE(marker, last_to_start.end()) << "no worst moment is known for " << environment;
    const TempDir work("halvorinde-killed-");
    Launch run;
    run.argv = {std::filesystem::read_symlink("/proc/self/exe").string(),
                "--gtest_filter=Environments/InEnvironment.ProbeExitsZero/" + environment};
    run.stderr_path = work.path() + "/stderr.txt";
    // Its folders, which a killed test cannot remove, go with this one's;
    // open to all as /tmp is, since some environments run as another user.
    std::filesystem::permissions(work.path(), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    run.extra_env = {"TMPDIR=" + work.path()};
    Child keeper = launch(run);

    pid_t test = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !keeper.ended()) {
        const std::vector<pid_t> below = live_descendants(keeper.pid());
        const bool started =
            std::any_of(below.begin(), below.end(), [&](pid_t pid) { return name_of(pid) == marker->second; });
        pid_t children[2];
        if (started && live_children(keeper.pid(), children, 2) == 1 && kill(children[0], SIGSTOP) == 0) {
            test = children[0];
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(test, 0) << "the test ended, or did not start " << marker->second << ", first; its stderr:\n"
                       << read_file(run.stderr_path);

    // Stopped, not just told to stop: a signal sent before would be handled first.
    while (state_of(test) != 'T' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(state_of(test), 'T') << "the test did not stop";
    ASSERT_EQ(kill(how.target == Target::keeper ? keeper.pid() : test, how.signal), 0);
    // The test must have the signal (its keeper's death gives it SIGTERM)
    // before it is let go, or it could end first.
    const int expected = how.target == Target::keeper && how.signal == SIGKILL ? SIGTERM : how.signal;
    while (how.target == Target::keeper && !pending(test, expected) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(how.target == Target::test || pending(test, expected)) << "the keeper passed no signal on";
    kill(test, SIGCONT);

    pollfd keeper_end{keeper.pidfd(), POLLIN, 0};
    ASSERT_EQ(poll(&keeper_end, 1, 30000), 1) << "the keeper still runs 30 s after the signal";
    // Before the keeper is reaped: what the test left is this process's now.
    EXPECT_EQ(still_running_below(getpid(), std::chrono::seconds(20)), std::vector<std::string>{})
        << "left running 20 s after the signal";
    const auto status = keeper.wait_for_exit(std::chrono::seconds(0));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == how.signal)
        << "the test ended with " << describe_wait_status(*status) << "; its stderr:\n"
        << read_file(run.stderr_path);
}

class KilledWhileStarting : public ::testing::TestWithParam<DisplayEnvironment> {};

TEST_P(KilledWhileStarting, LeavesNothingOfIt)
{
    kill_while_starting(GetParam().name, {"SigkillToTheTestBinary", Target::keeper, SIGKILL});
}

INSTANTIATE_TEST_SUITE_P(Environments, KilledWhileStarting, ::testing::ValuesIn(working_environments()),
                         [](const ::testing::TestParamInfo<DisplayEnvironment>& info) {
                             return std::string(info.param.name);
                         });

void PrintTo(const Killing& killing, std::ostream* out)
{
    *out << killing.name;
}

// Sway forks a process of its own beside Xwayland: each other way its test
// can be ended.
class SwayEndedWhileStarting : public ::testing::TestWithParam<Killing> {};

TEST_P(SwayEndedWhileStarting, LeavesNothingOfIt)
{
    kill_while_starting("Sway", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Environments, SwayEndedWhileStarting,
                         ::testing::Values(Killing{"SigkillToTheTestItRuns", Target::test, SIGKILL},
                                           Killing{"SigtermToTheTestBinary", Target::keeper, SIGTERM},
                                           Killing{"SigintToTheTestBinary", Target::keeper, SIGINT},
                                           Killing{"SigtermToTheTestItRuns", Target::test, SIGTERM}),
                         [](const ::testing::TestParamInfo<Killing>& info) { return std::string(info.param.name); });

} // namespace
