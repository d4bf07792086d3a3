// Letting this process's user into an X server that admits only others, as
// the Xwayland of a compositor does.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// Lets this process's user connect to `display` without a cookie, as xhost
// grants it (server-interpreted local user). xhost itself connects with the
// cookie in the file `xauthority` (none when empty), run through `as`, a
// command prefix such as setpriv, where only another user is admitted yet.
// Waits up to `timeout` for the server to answer. Throws std::runtime_error,
// with what xhost printed, when it cannot. `work_dir` keeps xhost's stderr.
void admit_local_user(const std::string& display, const std::string& xauthority, const std::string& work_dir,
                      std::chrono::milliseconds timeout, const std::vector<std::string>& as = {});
