#include "tcp_forward.h"

#include "loopback_listener.h"
#include "readiness.h"
#include "x_window.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {

// A loopback port no one listens on now, chosen by the kernel; above 6000,
// since X displays are ports less 6000.
int free_loopback_port()
{
    return listen_on_loopback().port;
}

bool reachable(const std::string& display)
{
    return XConnection(XOpenDisplay(display.c_str())) != nullptr;
}

} // namespace

TcpForward start_tcp_forward(const std::string& local_display, const std::string& log_path)
{
    const std::string socket_path = "/tmp/.X11-unix/X" + local_display.substr(1);
    // Another process may take the port between the look and socat's bind;
    // socat then ends at once and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = free_loopback_port();
        TcpForward result;
        result.display = "127.0.0.1:" + std::to_string(port - 6000);
        std::vector<std::string> command = {"socat"};
        if (!log_path.empty()) {
            command.insert(command.end(), {"-d", "-d"}); // notices, among them each accepted connection
        }
        command.insert(command.end(), {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
                                       "UNIX-CONNECT:" + socket_path});
        result.forward = spawn_service(command, "", log_path);
        // Without a log, nothing shows that socat listens: the port is
        // tried again every few milliseconds.
        Signs signs;
        signs.recheck = std::chrono::milliseconds(10);
        if (wait_while_running(result.forward, std::chrono::seconds(20), signs,
                               [&] { return reachable(result.display); })) {
            return result;
        }
    }
    throw std::runtime_error("no TCP forward to " + local_display + " could be set up");
}

std::vector<std::string> accepted_connections(const std::string& log_path)
{
    const std::string accepting = "accepting connection from ";
    const std::string log = read_file(log_path);
    std::vector<std::string> connections;
    for (auto at = log.find(accepting); at != std::string::npos; at = log.find(accepting, at + 1)) {
        const auto start = at + accepting.size();
        connections.push_back(log.substr(start, log.find('\n', start) - start));
    }
    return connections;
}
