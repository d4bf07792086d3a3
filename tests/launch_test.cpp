// What `launch` gives a child, and that each way its owner ends it leaves
// nothing it started running: a child of its own, in its group or out of
// it, one that ignores SIGTERM, one left behind by a child that exits.

#include <gtest/gtest.h>

#include "child_process.h"
#include "file_descriptor.h"
#include "kill_when_started.h"
#include "output_pipe.h"
#include "process_tree.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <pthread.h>
#include <set>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

std::set<int> open_descriptors(pid_t pid)
{
    std::set<int> fds;
    const auto number = [](const std::filesystem::directory_entry& entry) {
        return std::stoi(entry.path().filename().string());
    };
    std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd");
    std::transform(begin(entries), end(entries), std::inserter(fds, fds.end()), number);
    return fds;
}

// A line of /proc/PID/status, such as "SigBlk", without its name.
std::string status_field(pid_t pid, const std::string& name)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\n" + name + ":");
    if (at == std::string::npos) {
        return "(none)";
    }
    const auto start = status.find_first_not_of(" \t", at + name.size() + 2);
    return status.substr(start, status.find('\n', start) - start);
}

// Whether `pid` is in the system call sleep sleeps in.
bool sleeping(pid_t pid)
{
    const std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    char* end = nullptr;
    const long number = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str()) {
        return false; // "running"
    }
#ifdef SYS_nanosleep
    if (number == SYS_nanosleep) {
        return true;
    }
#endif
    return number == SYS_clock_nanosleep;
}

// Blocks SIGUSR1 in this thread and ignores SIGUSR2 while it lives, as a
// test process's own handling might.
class SignalHandlingOfOurOwn {
public:
    SignalHandlingOfOurOwn()
    {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, &mask_before);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR2, &ignore, &usr2_before);
    }
    SignalHandlingOfOurOwn(const SignalHandlingOfOurOwn&) = delete;
    SignalHandlingOfOurOwn& operator=(const SignalHandlingOfOurOwn&) = delete;
    ~SignalHandlingOfOurOwn()
    {
        sigaction(SIGUSR2, &usr2_before, nullptr);
        pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
    }

private:
    sigset_t mask_before{};
    struct sigaction usr2_before = {};
};

TEST(Launch, TheChildHasOnlyTheDescriptorsItIsGivenAndNoSignalsBlockedOrIgnored)
{
    const FileDescriptor stray(open("/dev/null", O_RDONLY)); // inheritable, but not given
    const FileDescriptor given(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Held by the child alone once this process closes its end: it reads
    // end of file once the child has exec'd.
    int exec_pipe[2];
    ASSERT_EQ(pipe2(exec_pipe, O_CLOEXEC), 0);
    FileDescriptor exec_read(exec_pipe[0]);
    FileDescriptor exec_write(exec_pipe[1]);
    ASSERT_TRUE(stray.valid() && given.valid());

    Launch how;
    how.argv = {"sleep", "300"};
    how.inherited_fds = {given.get()};
    Child child = [&] {
        const SignalHandlingOfOurOwn own;
        return launch(how);
    }();
    exec_write.reset();
    char byte = 0;
    ASSERT_EQ(read(exec_read.get(), &byte, 1), 0) << "no exec";
    // The loader and its start open files of their own for a moment: what
    // it holds counts once it sleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sleeping(child.pid()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(sleeping(child.pid())) << "sleep did not go to sleep";

    EXPECT_EQ(open_descriptors(child.pid()), (std::set<int>{0, 1, 2, given.get()}));
    EXPECT_EQ(status_field(child.pid(), "SigBlk"), "0000000000000000");
    EXPECT_EQ(status_field(child.pid(), "SigIgn"), "0000000000000000");
}

enum class Ending : unsigned char { end, kill, exits };

struct EndCase {
    const char* name = "";
    // Prints the pid of what it starts, then closes its stdout.
    const char* script = "";
    std::chrono::milliseconds grace{};
    Ending ending = Ending::end;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChildEnd : public ::testing::TestWithParam<EndCase> {};

// Whatever the child started runs when its owner ends it, and nothing of it
// is running once that returns: not even for a moment, as ends wait.
TEST_P(ChildEnd, LeavesNothingItStartedRunning)
{
    const EndCase& c = GetParam();
    OutputPipe out;
    Launch how;
    how.argv = {"sh", "-c", c.script};
    how.stdout_fd = out.write_end();
    how.grace = c.grace;
    Child child = launch(how);
    const std::string printed = out.read_to_end(std::chrono::seconds(10));
    ASSERT_FALSE(printed.empty()) << "it started nothing";
    const pid_t started = std::stoi(printed);
    const std::vector<pid_t> before = live_descendants(getpid());
    ASSERT_NE(std::find(before.begin(), before.end(), started), before.end()) << "what it started is not running";

    switch (c.ending) {
    case Ending::end:
        child.end();
        break;
    case Ending::kill:
        child.kill();
        break;
    case Ending::exits:
        ASSERT_TRUE(child.wait_for_exit(std::chrono::seconds(10)).has_value());
        break;
    }
    EXPECT_EQ(child.pid(), -1);
    EXPECT_EQ(still_running_below(getpid(), std::chrono::milliseconds(0)), std::vector<std::string>{});
}

using std::chrono::milliseconds;
// A shell dies of SIGTERM while it waits, and is killed at once; what it
// started stays in its group unless setsid moves it out.
INSTANTIATE_TEST_SUITE_P(
    Launch, ChildEnd,
    ::testing::Values(EndCase{"ProgramKilledWithAChildInItsGroup", "sleep 300 >/dev/null & echo $!; exec >&-; wait",
                              milliseconds(0), Ending::kill},
                      EndCase{"ProgramKilledWithAChildOutOfItsGroup",
                              "setsid sleep 300 >/dev/null & echo $!; exec >&-; wait", milliseconds(0), Ending::kill},
                      EndCase{"ServiceEndedWithAChildInItsGroup", "sleep 300 >/dev/null & echo $!; exec >&-; wait",
                              milliseconds(200), Ending::end},
                      EndCase{"ServiceEndedWithAChildOutOfItsGroup",
                              "setsid sleep 300 >/dev/null & echo $!; exec >&-; wait", milliseconds(200), Ending::end},
                      EndCase{"ServiceThatIgnoresSigtermKilledAfterItsGrace",
                              "trap '' TERM; sleep 300 >/dev/null & echo $!; exec >&-; while :; do wait; done",
                              milliseconds(200), Ending::end},
                      EndCase{"ProgramThatExitsLeavingAChildInItsGroup", "sleep 300 >/dev/null & echo $!",
                              milliseconds(0), Ending::exits}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A test binary ended while what its test started runs out of its
// launcher's sight (moved out of its group, and orphaned as its shell is
// ended): its keeper (harness/test_keeper.h) leaves nothing of it, however
// the binary is ended. The binary is this one, running the case above.
class KilledTestBinary : public ::testing::TestWithParam<Killing> {};

TEST_P(KilledTestBinary, LeavesNothingItsTestStarted)
{
    kill_when_started(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=Launch/ChildEnd.LeavesNothingItStartedRunning/ServiceEndedWithAChildOutOfItsGroup"},
        "sleep", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Keeper, KilledTestBinary, ::testing::ValuesIn(every_killing()),
                         [](const ::testing::TestParamInfo<Killing>& info) { return std::string(info.param.name); });

} // namespace
