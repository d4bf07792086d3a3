#include "child_process.h"

#include "process_tree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

// Debian 12's glibc before 2.36-9+deb12u15 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

namespace {

std::string name_of(const std::string& entry)
{
    return entry.substr(0, entry.find('=') + 1);
}

// Waits until one of `fds` is readable (true) or `deadline` passes (false).
bool await_readable(std::vector<pollfd>& fds, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
        const long long nanoseconds = std::max<long long>(left.count(), 0);
        const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
        const int ready = ppoll(fds.data(), fds.size(), &wait, nullptr);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool ends_by(int pidfd, std::chrono::steady_clock::time_point deadline)
{
    if (pidfd < 0) {
        return false; // poll would pass over it and sleep to the deadline
    }
    std::vector<pollfd> fds{{pidfd, POLLIN, 0}};
    return await_readable(fds, deadline);
}

// Whether the live process `pid` is a child of `leader` or in its group.
bool belongs_to(pid_t pid, pid_t leader)
{
    ProcessStatus status;
    return read_process_status(pid, status) && status.state != 'Z' &&
           (status.parent == leader || status.group == leader);
}

// Pidfds of what `leader` started that still runs: its children, in its
// group or not, and the rest of its group. Each is looked at again once its
// pidfd is open, so that a pid given to another process meanwhile is not
// taken for it.
std::vector<FileDescriptor> descendants_of(pid_t leader)
{
    std::vector<FileDescriptor> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (file.empty() || file.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::strtol(file.c_str(), nullptr, 10));
        if (pid == leader || !belongs_to(pid, leader)) {
            continue;
        }
        FileDescriptor pidfd(pidfd_open(pid, 0));
        if (pidfd.valid() && belongs_to(pid, leader)) {
            found.push_back(std::move(pidfd));
        }
    }
    return found;
}

// Waits until each of `processes` has ended or `deadline` passes.
void await_ended(const std::vector<FileDescriptor>& processes, std::chrono::steady_clock::time_point deadline)
{
    std::vector<pollfd> running(processes.size());
    const auto watched = [](const FileDescriptor& process) { return pollfd{process.get(), POLLIN, 0}; };
    std::transform(processes.begin(), processes.end(), running.begin(), watched);
    while (!running.empty() && await_readable(running, deadline)) {
        running.erase(std::remove_if(running.begin(), running.end(), [](const pollfd& p) { return p.revents != 0; }),
                      running.end());
    }
}

// Kills what `leader` started that still runs, among `started` or in its
// group, and waits until it has ended, so that nothing of it is left when
// its owner goes on; what one of them started meanwhile is found and killed
// in turn. `leader` is not reaped yet, so its group's id is still its own.
void kill_started(pid_t leader, std::vector<FileDescriptor> started)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        for (const FileDescriptor& process : started) {
            pidfd_send_signal(process.get(), SIGKILL, nullptr, 0);
        }
        ::kill(-leader, SIGKILL);
        await_ended(started, deadline);
        started = descendants_of(leader);
        if (started.empty() || std::chrono::steady_clock::now() >= deadline) {
            return;
        }
    }
}

} // namespace

Child::Child(pid_t pid, FileDescriptor pidfd, std::string stderr_path, std::chrono::milliseconds grace)
    : pid_(pid), pidfd_(std::move(pidfd)), stderr_path_(std::move(stderr_path)), grace_(grace)
{
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::move(other.pidfd_)), stderr_path_(std::move(other.stderr_path_)),
      grace_(other.grace_)
{
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::move(other.pidfd_);
        stderr_path_ = std::move(other.stderr_path_);
        grace_ = other.grace_;
    }
    return *this;
}

Child::~Child()
{
    end();
}

int Child::reap(rusage* usage)
{
    int status = 0;
    while (wait4(pid_, &status, 0, usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    pidfd_.reset();
    return status;
}

std::optional<int> Child::wait_for_exit(std::chrono::microseconds timeout, rusage* usage)
{
    if (pid_ <= 0 || !ends_by(pidfd_.get(), std::chrono::steady_clock::now() + timeout)) {
        return std::nullopt;
    }
    // Its zombie still holds the group's id, so the signal reaches only what it left behind.
    kill_started(pid_, {});
    return reap(usage);
}

bool Child::ended()
{
    return pid_ <= 0 || wait_for_exit(std::chrono::microseconds(0)).has_value();
}

void Child::kill()
{
    if (pid_ <= 0) {
        return;
    }
    std::vector<FileDescriptor> started = descendants_of(pid_);
    ::kill(pid_, SIGKILL);
    kill_started(pid_, std::move(started));
    reap(nullptr);
}

void Child::end()
{
    if (pid_ <= 0) {
        return;
    }
    if (grace_ <= std::chrono::milliseconds(0)) {
        kill();
        return;
    }
    std::vector<FileDescriptor> started = descendants_of(pid_);
    ::kill(pid_, SIGTERM);
    if (!ends_by(pidfd_.get(), std::chrono::steady_clock::now() + grace_)) {
        ::kill(pid_, SIGKILL);
    }
    // What it started is given its grace to end too; until it is reaped, its
    // group's id is not given to another process.
    await_ended(started, std::chrono::steady_clock::now() + grace_);
    kill_started(pid_, std::move(started));
    reap(nullptr);
}

std::vector<std::string> child_environment(const std::string& display, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    std::vector<std::string> wanted = extra;
    if (!display.empty()) {
        wanted.push_back("DISPLAY=" + display);
    }
    env.erase(std::remove_if(env.begin(), env.end(), [](const std::string& e) { return name_of(e) == "DISPLAY="; }),
              env.end());
    for (const std::string& entry : wanted) {
        const auto same =
            std::find_if(env.begin(), env.end(), [&](const std::string& e) { return name_of(e) == name_of(entry); });
        if (same == env.end()) {
            env.push_back(entry);
        } else if (name_of(entry) == "LD_PRELOAD=") {
            *same = entry + ":" + same->substr(same->find('=') + 1);
        } else {
            *same = entry;
        }
    }
    return env;
}

std::string find_on_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

std::vector<std::string> private_user_dirs(const std::string& dir)
{
    return {"XDG_CONFIG_HOME=" + dir + "/config", "XDG_CACHE_HOME=" + dir + "/cache", "XDG_DATA_HOME=" + dir + "/data",
            "XDG_STATE_HOME=" + dir + "/state"};
}

// cppcheck-suppress constParameterReference ; execve takes char*, which only a non-const string gives
std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers(strings.size() + 1, nullptr);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        pointers[i] = strings[i].data();
    }
    return pointers;
}

Child launch(const Launch& how)
{
    if (how.argv.empty()) {
        throw std::runtime_error("launch: empty argument vector");
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> args = how.argv;
    if (args[0].find('/') == std::string::npos) {
        args[0] = find_on_path(args[0]);
    }
    std::vector<std::string> env = child_environment(how.display, how.extra_env);
    std::vector<char*> arg_ptrs = pointers_to(args);
    std::vector<char*> env_ptrs = pointers_to(env);
    const char* work_dir = how.work_dir.empty() ? nullptr : how.work_dir.c_str();
    const std::vector<int>& inherited = how.inherited_fds;

    const FileDescriptor null_fd(open("/dev/null", O_RDWR | O_CLOEXEC));
    const FileDescriptor err_file(
        how.stderr_path.empty() ? -1 : open(how.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!null_fd.valid() || (!how.stderr_path.empty() && !err_file.valid())) {
        throw std::runtime_error("launch: cannot open output files: " + std::string(std::strerror(errno)));
    }
    const int err_fd = err_file.valid() ? err_file.get() : null_fd.get();
    const int out_fd = how.stdout_fd < 0 ? null_fd.get() : how.stdout_fd;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const int fd_limit = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20));
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        // None of this process's signal handling: ignored signals and the
        // mask would outlast exec.
        for (int signal = 1; signal < NSIG; ++signal) {
            sigaction(signal, &default_action, nullptr);
        }
        sigprocmask(SIG_SETMASK, &no_signals, nullptr);
        // A group of its own, so that what it starts is ended with it.
        setpgid(0, 0);
        dup2(null_fd.get(), STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        // Only the descriptors it is given: any other this process holds
        // without close-on-exec (another thread's, a library's) closes at exec.
        if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < fd_limit; ++fd) {
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        for (const int fd : inherited) {
            fcntl(fd, F_SETFD, 0);
        }
        if (work_dir != nullptr && chdir(work_dir) != 0) {
            _exit(127);
        }
        execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
        _exit(127);
    }
    if (pid < 0) {
        throw std::runtime_error("launch: fork failed: " + std::string(std::strerror(errno)));
    }
    // Set here too, so that the group exists before anyone signals it.
    setpgid(pid, pid);
    // Its pidfd cannot name another process: it is not reaped before this.
    FileDescriptor pidfd(pidfd_open(pid, 0));
    if (!pidfd.valid()) {
        // Without a pidfd no end can be waited for: it is killed and reaped at once.
        const std::string why = std::strerror(errno);
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("launch: pidfd_open failed: " + why);
    }
    return {pid, std::move(pidfd), how.stderr_path, how.grace};
}

Child adopt_child(pid_t pid)
{
    Child child(pid, FileDescriptor(pidfd_open(pid, 0)), {}, std::chrono::milliseconds(0));
    if (child.pidfd() < 0) {
        throw std::runtime_error("pidfd_open failed: " + std::string(std::strerror(errno)));
    }
    return child;
}

Child spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& stderr_path,
            const std::vector<std::string>& extra_env, int stdout_fd)
{
    Launch how;
    how.argv = argv;
    how.display = display;
    how.stderr_path = stderr_path;
    how.extra_env = extra_env;
    how.stdout_fd = stdout_fd;
    return launch(how);
}

Child spawn_service(const std::vector<std::string>& argv, const std::string& display, const std::string& stderr_path,
                    const std::vector<std::string>& extra_env)
{
    Launch how;
    how.argv = argv;
    how.display = display;
    how.stderr_path = stderr_path;
    how.extra_env = extra_env;
    how.grace = std::chrono::seconds(5);
    return launch(how);
}

bool run_succeeds(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds timeout,
                  const std::string& stderr_path, const std::vector<std::string>& extra_env)
{
    Child command = spawn(argv, display, stderr_path, extra_env);
    const auto status = command.wait_for_exit(timeout);
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::string describe_wait_status(int status)
{
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string make_private_dir(const std::string& path)
{
    std::filesystem::create_directory(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}
