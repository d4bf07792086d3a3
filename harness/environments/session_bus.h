// A private D-Bus session bus, as a desktop session has, for a compositor
// that wants one.
#pragma once

#include "child_process.h"

#include <string>

struct SessionBus {
    Child daemon;
    std::string address; // for DBUS_SESSION_BUS_ADDRESS
};

// Starts dbus-daemon listening on a socket in `work_dir` and returns once it
// has printed its address. It starts no services: nothing is left behind
// that it would have to end. Throws std::runtime_error when it cannot.
SessionBus start_session_bus(const std::string& work_dir);
