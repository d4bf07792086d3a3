// A display reached over TCP on 127.0.0.1, as `ssh -X` gives one: a
// forward from a port the kernel chose to a local server's socket.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

struct TcpForward {
    Child forward;       // socat
    std::string display; // "127.0.0.1:N", N being the port less 6000
};

// Forwards a free loopback port to `local_display`'s Unix socket and waits
// until an X client gets through. With `log_path`, socat logs there each
// connection it accepts, with the client's address. Throws
// std::runtime_error when it cannot.
TcpForward start_tcp_forward(const std::string& local_display, const std::string& log_path = {});

// The connections that the forward logging to `log_path` accepted, in
// socat's words: "accepting connection from AF=2 127.0.0.1:CLIENT on AF=2 127.0.0.1:PORT".
std::vector<std::string> accepted_connections(const std::string& log_path);
