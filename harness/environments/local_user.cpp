/*
 * Builds an xhost command line naming the effective user, runs it against the display, and turns
 * failure into an exception that carries xhost's stderr.
 */
#include "local_user.h"

#include "child_process.h"

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

void admit_local_user(const std::string& display, const std::string& xauthority, const std::string& work_dir,
                      std::chrono::milliseconds timeout, const std::vector<std::string>& as)
{
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr) {
        throw std::runtime_error("this process's user has no name to admit to " + display);
    }
    const std::string log = work_dir + "/xhost-stderr.txt";
    std::vector<std::string> xhost = as;
    // The name comes from this process, not from `as`: under a setpriv prefix xhost connects as
    // that other user, yet still admits this one.
    xhost.insert(xhost.end(), {"xhost", std::string("+si:localuser:") + user->pw_name});
    const std::vector<std::string> cookie =
        xauthority.empty() ? std::vector<std::string>{} : std::vector<std::string>{"XAUTHORITY=" + xauthority};
    if (!run_succeeds(xhost, display, timeout, log, cookie)) {
        throw std::runtime_error("xhost could not admit " + std::string(user->pw_name) + " to " + display + ": " +
                                 read_file(log));
    }
}
