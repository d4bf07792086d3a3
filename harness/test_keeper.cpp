#include "test_keeper.h"

#include "process_tree.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int passed_on[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// The keeper's test, for its signal handler.
volatile sig_atomic_t kept_test = 0;

void pass_on(int signal)
{
    if (kept_test > 0) {
        kill(kept_test, signal);
    }
}

// Ends the test of `signal`, after what it started. Another of these
// signals meanwhile, in another thread, changes nothing.
void end_test(int signal)
{
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        return;
    }
    kill_every_child();
    std::signal(signal, SIG_DFL);
    // Blocked in this thread until the handler returns, then it ends the process.
    raise(signal);
}

void handle(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signal : passed_on) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    for (const int signal : passed_on) {
        sigaction(signal, &action, nullptr);
    }
}

[[noreturn]] void end_as(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        sigset_t just_it;
        sigemptyset(&just_it);
        sigaddset(&just_it, signal);
        sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
        raise(signal);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// A folder for the test's own temporary folders, open to all as /tmp is
// (some environments run as another user), set as its TMPDIR. Its name is
// short: the sockets made below it must fit in 107 bytes.
std::string make_test_tmpdir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hv-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr || chmod(folder.c_str(), 01777) != 0 ||
        setenv("TMPDIR", folder.c_str(), 1) != 0) {
        std::perror("the test's TMPDIR");
        std::exit(1);
    }
    return folder;
}

} // namespace

void run_under_a_keeper()
{
    const pid_t keeper = getpid();
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        // Every Linux since 3.4 has subreapers; qemu-user does not pass the
        // call on (a foreign architecture's build-time tests under it), and
        // there the tests run as they are, without a keeper.
        if (errno == EINVAL) {
            std::fprintf(stderr, "no subreaper here (prctl: %s): the tests run without their keeper\n",
                         std::strerror(errno));
            return;
        }
        std::perror("prctl(PR_SET_CHILD_SUBREAPER)");
        std::exit(1);
    }
    const std::string tmpdir = make_test_tmpdir();
    std::fflush(nullptr);
    const pid_t test = fork();
    if (test < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (test == 0) {
        handle(end_test);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != keeper) {
            raise(SIGTERM);
        }
        return;
    }
    kept_test = test;
    handle(pass_on);
    int status = 0;
    while (waitpid(test, &status, 0) < 0 && errno == EINTR) {
    }
    kept_test = 0;
    kill_every_child();
    // What the test could not remove, killed before its owners' ends.
    std::error_code ignored;
    std::filesystem::remove_all(tmpdir, ignored);
    end_as(status);
}
