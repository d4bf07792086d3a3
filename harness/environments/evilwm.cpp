#include "evilwm.h"

#include "window_manager.h"

Child start_evilwm(const std::string& program, const std::string& display, const std::string& stderr_path,
                   std::chrono::milliseconds timeout)
{
    // Its default font needs font packages; "fixed" is built into the server.
    Child manager = spawn_service({program, "-fn", "fixed"}, display, stderr_path);
    await_window_manager(manager, display, program, stderr_path, timeout);
    return manager;
}
