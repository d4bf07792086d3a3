#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string name_of(const std::string& entry)
{
    return entry.substr(0, entry.find('=') + 1);
}

} // namespace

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

Child spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& stderr_path,
            const std::vector<std::string>& extra_env, int stdout_fd)
{
    if (argv.empty()) {
        throw std::runtime_error("spawn: empty argument vector");
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> args = argv;
    if (args[0].find('/') == std::string::npos) {
        args[0] = find_on_path(args[0]);
    }
    std::vector<std::string> env = child_environment(display, extra_env);
    std::vector<char*> arg_ptrs = pointers_to(args);
    std::vector<char*> env_ptrs = pointers_to(env);

    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int err_fd =
        stderr_path.empty() ? null_fd : open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (null_fd < 0 || err_fd < 0) {
        throw std::runtime_error("spawn: cannot open output files: " + std::string(std::strerror(errno)));
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(null_fd, STDIN_FILENO);
        dup2(stdout_fd < 0 ? null_fd : stdout_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
        _exit(127);
    }
    if (err_fd != null_fd) {
        close(err_fd);
    }
    close(null_fd);
    if (pid < 0) {
        throw std::runtime_error("spawn: fork failed: " + std::string(std::strerror(errno)));
    }
    return Child{pid, stderr_path};
}

std::optional<int> wait_for_exit(Child& child, std::chrono::microseconds timeout, rusage* usage,
                                 std::chrono::microseconds poll)
{
    if (child.pid <= 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = wait4(child.pid, &status, WNOHANG, usage);
        if (done == child.pid) {
            child.pid = -1;
            return status;
        }
        if (done < 0 && errno != EINTR) {
            child.pid = -1;
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(poll);
    }
}

bool run_succeeds(const std::vector<std::string>& argv, const std::string& display, std::chrono::milliseconds timeout,
                  const std::string& stderr_path, const std::vector<std::string>& extra_env)
{
    Child command = spawn(argv, display, stderr_path, extra_env);
    const auto status = wait_for_exit(command, timeout);
    kill_child(command);
    return status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool wait_while_running(Child& child, std::chrono::milliseconds timeout, const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline ||
            wait_for_exit(child, std::chrono::milliseconds(0)).has_value()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// A process that a child started, known by its pid and its start time, so
// that a later process given the same pid is not taken for it.
struct Descendant {
    pid_t pid = -1;
    unsigned long long start_time = 0; // in clock ticks since boot, as /proc has it
};

struct ProcessStat {
    char state = '?';
    pid_t parent = -1;
    unsigned long long start_time = 0;
};

// /proc/PID/stat: "pid (comm) state ppid ..." with the start time as the
// 22nd field; comm may hold spaces and parentheses, so the fields start
// after the last ')'.
std::optional<ProcessStat> process_stat(pid_t pid)
{
    const std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    ProcessStat stat;
    std::istringstream fields(text.substr(close + 1));
    fields >> stat.state >> stat.parent;
    std::string skipped;
    for (int field = 5; field < 22 && fields >> skipped; ++field) {
    }
    fields >> stat.start_time;
    if (!fields) {
        return std::nullopt;
    }
    return stat;
}

// Still the same process, and not yet ended.
bool still_runs(const Descendant& process)
{
    const auto stat = process_stat(process.pid);
    return stat.has_value() && stat->start_time == process.start_time && stat->state != 'Z';
}

// The processes `parent` has started and not yet reaped.
std::vector<Descendant> children_of(pid_t parent)
{
    std::vector<Descendant> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string file = entry.path().filename().string();
        if (file.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(file);
        const auto stat = process_stat(pid);
        if (stat.has_value() && stat->parent == parent) {
            children.push_back({pid, stat->start_time});
        }
    }
    return children;
}

} // namespace

void end_with_children(Child& child, std::chrono::milliseconds grace)
{
    if (child.pid <= 0) {
        return;
    }
    const std::vector<Descendant> started = children_of(child.pid);
    kill(child.pid, SIGTERM);
    if (!wait_for_exit(child, grace)) {
        kill_child(child);
    }
    // An exited process whose parent is gone without reaping it has ended too.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (const Descendant& process : started) {
        while (still_runs(process) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (still_runs(process)) {
            kill(process.pid, SIGKILL);
        }
    }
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

void kill_child(Child& child)
{
    if (child.pid <= 0) {
        return;
    }
    kill(child.pid, SIGKILL);
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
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

std::string make_temp_dir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory: " + std::string(std::strerror(errno)));
    }
    return templ;
}
