#include "x11_proxy.h"

#include "loopback_listener.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How many of the server's first bytes of each message the log keeps.
constexpr std::size_t logged_head = 4096;

struct Connection {
    int client = -1;
    int server = -1;
    bool first = false;
    X11Framing framing;
    std::vector<std::uint8_t> from_server; // a message not yet complete
    std::map<std::string, int> seen;       // messages so far by name
    bool held = false;                     // nothing more goes to the client
    std::optional<Clock::time_point> close_at;
};

int connect_to_server(const std::string& display)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t wrote = send(fd, bytes, count, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        count -= static_cast<std::size_t>(wrote);
    }
    return true;
}

void close_connection(Connection& connection)
{
    for (int* fd : {&connection.client, &connection.server}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

// The error a server would send for `request`, with `code`.
std::vector<std::uint8_t> error_for(const X11Framing& framing, const ServerMessage& message, std::uint32_t code)
{
    std::vector<std::uint8_t> error(32, 0);
    error[1] = static_cast<std::uint8_t>(code);
    write_card(framing, &error[2], 2, message.sequence);
    write_card(framing, &error[8], 2, static_cast<std::uint32_t>(message.request.minor));
    error[10] = static_cast<std::uint8_t>(message.request.major);
    return error;
}

// Sends one complete server message on, broken if it is the one; false
// once the connection is to be closed now.
bool pass_message(Connection& connection, const MessageBreak& breakage, ProxyLog& log, std::vector<std::uint8_t> bytes)
{
    const ServerMessage message = take_server_message(connection.framing, bytes.data(), bytes.size());
    bool target = false;
    if (connection.first) {
        log.messages.push_back(message);
        log.heads.emplace_back(bytes.begin(),
                               bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), logged_head)));
        target = breakage.how != Breakage::none && !log.broke && message.name == breakage.message &&
                 ++connection.seen[message.name] == breakage.occurrence;
    }
    if (!target) {
        return write_all(connection.client, bytes.data(), bytes.size());
    }
    log.broke = true;
    const std::size_t part = std::min(breakage.at, bytes.size());
    switch (breakage.how) {
    case Breakage::close_at:
        write_all(connection.client, bytes.data(), part);
        return false;
    case Breakage::cut_short:
        connection.held = true;
        connection.close_at = Clock::now() + std::chrono::milliseconds(300);
        return write_all(connection.client, bytes.data(), part);
    case Breakage::hold_at:
        connection.held = true;
        return write_all(connection.client, bytes.data(), part);
    case Breakage::error_instead: {
        const auto error = error_for(connection.framing, message, breakage.value);
        return write_all(connection.client, error.data(), error.size());
    }
    case Breakage::set_field:
        if (breakage.at + static_cast<std::size_t>(breakage.width) <= bytes.size()) {
            write_card(connection.framing, &bytes[breakage.at], breakage.width, breakage.value);
        }
        return write_all(connection.client, bytes.data(), bytes.size());
    case Breakage::none:
        break;
    }
    return write_all(connection.client, bytes.data(), bytes.size());
}

// Reads what the server sent and passes on each message it completes.
bool from_server(Connection& connection, const MessageBreak& breakage, ProxyLog& log)
{
    std::uint8_t buffer[65536];
    const ssize_t got = read(connection.server, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    auto& pending = connection.from_server;
    pending.insert(pending.end(), buffer, buffer + got);
    while (!connection.held) {
        const auto length = server_message_length(connection.framing, pending.data(), pending.size());
        if (!length || *length > pending.size()) {
            break;
        }
        std::vector<std::uint8_t> message(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(*length));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(*length));
        if (!pass_message(connection, breakage, log, std::move(message))) {
            return false;
        }
    }
    return true;
}

bool from_client(Connection& connection)
{
    std::uint8_t buffer[65536];
    const ssize_t got = read(connection.client, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    const auto count = static_cast<std::size_t>(got);
    take_client_bytes(connection.framing, buffer, count);
    return write_all(connection.server, buffer, count);
}

void accept_connection(int listener, const std::string& server_display, std::vector<Connection>& connections,
                       ProxyLog& log)
{
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    Connection connection;
    connection.client = client;
    connection.server = connect_to_server(server_display);
    connection.first = log.connections++ == 0;
    if (connection.server < 0) {
        close(client);
        return;
    }
    connections.push_back(std::move(connection));
}

void run_proxy(int listener, int stop, const std::string& server_display, const MessageBreak& breakage, ProxyLog& log)
{
    std::vector<Connection> connections;
    for (;;) {
        std::vector<pollfd> polled = {{stop, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const auto& connection : connections) {
            polled.push_back({connection.client, POLLIN, 0});
            polled.push_back({connection.held ? -1 : connection.server, POLLIN, 0});
        }
        if (poll(polled.data(), polled.size(), 20) < 0 && errno != EINTR) {
            break;
        }
        if (polled[0].revents != 0) {
            break;
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            bool open = true;
            if (polled[2 + 2 * i].revents != 0) {
                open = from_client(connection);
            }
            if (open && polled[3 + 2 * i].revents != 0) {
                open = from_server(connection, breakage, log);
            }
            if (!open || (connection.close_at && Clock::now() >= *connection.close_at)) {
                close_connection(connection);
            }
        }
        connections.erase(
            std::remove_if(connections.begin(), connections.end(), [](const Connection& c) { return c.client < 0; }),
            connections.end());
        if (polled[1].revents != 0) {
            accept_connection(listener, server_display, connections, log);
        }
    }
    for (auto& connection : connections) {
        close_connection(connection);
    }
}

} // namespace

X11Proxy start_x11_proxy(const std::string& server_display, const MessageBreak& breakage)
{
    const Listener listener = listen_on_loopback();
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        close(listener.fd);
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    X11Proxy proxy;
    proxy.display = "127.0.0.1:" + std::to_string(listener.port - 6000);
    proxy.stop_fd = stop[1];
    proxy.log = std::make_shared<ProxyLog>();
    proxy.thread =
        std::thread([listen_fd = listener.fd, stop_read = stop[0], server_display, breakage, log = proxy.log] {
            run_proxy(listen_fd, stop_read, server_display, breakage, *log);
            close(listen_fd);
            close(stop_read);
        });
    return proxy;
}

namespace {

// The write end closed wakes the thread, which closes its connections and ends.
void end_proxy_thread(X11Proxy& proxy) noexcept
{
    if (proxy.stop_fd >= 0) {
        close(proxy.stop_fd);
        proxy.stop_fd = -1;
    }
    if (proxy.thread.joinable()) {
        proxy.thread.join();
    }
}

} // namespace

X11Proxy::X11Proxy(X11Proxy&& other) noexcept
    : display(std::move(other.display)), stop_fd(std::exchange(other.stop_fd, -1)), thread(std::move(other.thread)),
      log(std::move(other.log))
{
}

X11Proxy& X11Proxy::operator=(X11Proxy&& other) noexcept
{
    if (this != &other) {
        end_proxy_thread(*this);
        display = std::move(other.display);
        stop_fd = std::exchange(other.stop_fd, -1);
        thread = std::move(other.thread);
        log = std::move(other.log);
    }
    return *this;
}

X11Proxy::~X11Proxy()
{
    end_proxy_thread(*this);
}

ProxyLog stop_x11_proxy(X11Proxy& proxy)
{
    end_proxy_thread(proxy);
    return proxy.log ? *proxy.log : ProxyLog{};
}
