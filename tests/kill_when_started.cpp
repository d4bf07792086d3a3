#include "kill_when_started.h"

#include <gtest/gtest.h>

#include "child_process.h"
#include "file_descriptor.h"
#include "process_tree.h"
#include "temp_dir.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <thread>

// Debian 12's glibc before 2.36-9+deb12u15 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

std::string name_of(pid_t pid)
{
    std::string comm = read_file("/proc/" + std::to_string(pid) + "/comm");
    return comm.substr(0, comm.find('\n'));
}

// Its state, as /proc/PID/stat gives it ('T' stopped); '?' once it is gone.
char state_of(pid_t pid)
{
    ProcessStatus status;
    return read_process_status(pid, status) ? status.state : '?';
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

} // namespace

void kill_when_started(const std::vector<std::string>& test_run, const std::string& started, const Killing& how)
{
    const TempDir work("halvorinde-killed-");
    Launch run;
    run.argv = test_run;
    const std::string output = work.path() + "/output.txt";
    const FileDescriptor output_file(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(output_file.valid());
    run.stdout_fd = output_file.get();
    run.stderr_path = work.path() + "/stderr.txt";
    Child keeper = launch(run);

    pid_t test = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !keeper.ended()) {
        const std::vector<pid_t> below = live_descendants(keeper.pid());
        const bool runs = std::any_of(below.begin(), below.end(), [&](pid_t pid) { return name_of(pid) == started; });
        pid_t children[2];
        if (runs && live_children(keeper.pid(), children, 2) == 1 && kill(children[0], SIGSTOP) == 0) {
            test = children[0];
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(test, 0) << "the test ended, or did not start " << started << ", first; its output:\n"
                       << read_file(output) << read_file(run.stderr_path);

    // Stopped, not just told to stop: a signal sent before would be handled first.
    while (state_of(test) != 'T' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(state_of(test), 'T') << "the test did not stop";
    const FileDescriptor test_end(pidfd_open(test, 0));
    ASSERT_TRUE(test_end.valid());
    ASSERT_EQ(kill(how.target == Target::keeper ? keeper.pid() : test, how.signal), 0);
    // The test must have the signal (its keeper's death gives it SIGTERM)
    // before it is let go, or it could end first.
    const int expected = how.target == Target::keeper && how.signal == SIGKILL ? SIGTERM : how.signal;
    while (how.target == Target::keeper && !pending(test, expected) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(how.target == Target::test || pending(test, expected)) << "the keeper passed no signal on";
    kill(test, SIGCONT);

    // Each ends once all below it has ended, so nothing may run then, not even for a moment.
    for (const int pidfd : {test_end.get(), keeper.pidfd()}) {
        pollfd end{pidfd, POLLIN, 0};
        ASSERT_EQ(poll(&end, 1, 30000), 1) << "the test or its keeper still runs 30 s after the signal";
    }
    EXPECT_EQ(still_running_below(getpid(), std::chrono::milliseconds(0)), std::vector<std::string>{})
        << "left running when the test and its keeper had ended";
    // Its keeper's death made the test this process's child.
    waitpid(test, nullptr, WNOHANG);
    const auto status = keeper.wait_for_exit(std::chrono::seconds(0));
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == how.signal)
        << "the test ended with " << describe_wait_status(*status) << "; its output:\n"
        << read_file(output) << read_file(run.stderr_path);
}

void PrintTo(const Killing& killing, std::ostream* out)
{
    *out << killing.name;
}

std::vector<Killing> every_killing()
{
    return {{"SigkillToTheTestBinary", Target::keeper, SIGKILL},
            {"SigkillToTheTestItRuns", Target::test, SIGKILL},
            {"SigtermToTheTestBinary", Target::keeper, SIGTERM},
            {"SigintToTheTestBinary", Target::keeper, SIGINT},
            {"SigtermToTheTestItRuns", Target::test, SIGTERM}};
}
