// evilwm, a minimal window manager, alone on an X server.
#pragma once

#include "child_process.h"

#include <chrono>
#include <string>

// Starts evilwm (`program`) on `display`, its stderr in `stderr_path`, and
// waits up to `timeout` until it manages windows. Throws std::runtime_error,
// with what it printed, when it does not.
Child start_evilwm(const std::string& program, const std::string& display, const std::string& stderr_path,
                   std::chrono::milliseconds timeout);
