#include "x11_proxy.h"

#include "loopback_listener.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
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

// What waits to be sent one way before the proxy reads no more from the
// other side: a few of the largest messages the tests exchange (a 320x320
// GetImage's reply is 400 KiB), so that one that is not read holds the
// sender back rather than growing the buffer.
constexpr std::size_t buffer_limit = std::size_t{1} << 20;

// Bytes on their way to one side, sent as that side takes them.
struct Outgoing {
    std::vector<std::uint8_t> bytes;

    bool full() const { return bytes.size() >= buffer_limit; }
    void add(const std::uint8_t* from, std::size_t count) { bytes.insert(bytes.end(), from, from + count); }
};

struct Connection {
    FileDescriptor client;
    FileDescriptor server;
    bool first = false;
    X11Framing framing;
    std::vector<std::uint8_t> from_server; // a message not yet complete
    Outgoing to_client;
    Outgoing to_server;
    std::map<std::string, int> seen; // messages so far by name
    bool held = false;               // nothing more goes to the client
    // Closed then, once what is on its way to the client has gone.
    std::optional<Clock::time_point> close_at;
    bool open = true;
};

FileDescriptor connect_to_server(const std::string& display)
{
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return fd;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A Unix socket connects at once or not at all (EAGAIN: the server's
    // queue is full); the client is then turned away, not waited for.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fd.reset();
    }
    return fd;
}

// Sends what the socket takes now; false once it is gone.
bool send_some(const FileDescriptor& fd, Outgoing& out)
{
    while (!out.bytes.empty()) {
        const ssize_t sent = send(fd.get(), out.bytes.data(), out.bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        }
        if (sent <= 0) {
            return false;
        }
        out.bytes.erase(out.bytes.begin(), out.bytes.begin() + sent);
    }
    return true;
}

// Reads what the socket holds now into `buffer`: the count, 0 for nothing
// yet, nullopt once the other end has closed or failed.
std::optional<std::size_t> read_some(const FileDescriptor& fd, std::vector<std::uint8_t>& buffer)
{
    for (;;) {
        const ssize_t got = read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return 0;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(got);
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

// Queues one complete server message for the client, broken if it is the one.
void pass_message(Connection& connection, const MessageBreak& breakage, ProxyLog& log, std::vector<std::uint8_t> bytes)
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
    auto& out = connection.to_client;
    if (!target) {
        out.add(bytes.data(), bytes.size());
        return;
    }
    log.broke = true;
    const std::size_t part = std::min(breakage.at, bytes.size());
    switch (breakage.how) {
    case Breakage::close_at:
        connection.held = true;
        connection.close_at = Clock::now();
        out.add(bytes.data(), part);
        return;
    case Breakage::cut_short:
        connection.held = true;
        connection.close_at = Clock::now() + std::chrono::milliseconds(300);
        out.add(bytes.data(), part);
        return;
    case Breakage::hold_at:
        connection.held = true;
        out.add(bytes.data(), part);
        return;
    case Breakage::error_instead: {
        const auto error = error_for(connection.framing, message, breakage.value);
        out.add(error.data(), error.size());
        return;
    }
    case Breakage::set_field:
        if (breakage.at + static_cast<std::size_t>(breakage.width) <= bytes.size()) {
            write_card(connection.framing, &bytes[breakage.at], breakage.width, breakage.value);
        }
        out.add(bytes.data(), bytes.size());
        return;
    case Breakage::none:
        break;
    }
    out.add(bytes.data(), bytes.size());
}

// Passes on each message that what the server sent completes; false once
// the server has closed.
bool from_server(Connection& connection, const MessageBreak& breakage, ProxyLog& log, std::vector<std::uint8_t>& buffer)
{
    const auto got = read_some(connection.server, buffer);
    if (!got) {
        return false;
    }
    auto& pending = connection.from_server;
    pending.insert(pending.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    while (!connection.held) {
        const auto length = server_message_length(connection.framing, pending.data(), pending.size());
        if (!length || *length > pending.size()) {
            break;
        }
        std::vector<std::uint8_t> message(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(*length));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(*length));
        pass_message(connection, breakage, log, std::move(message));
    }
    return true;
}

bool from_client(Connection& connection, std::vector<std::uint8_t>& buffer)
{
    const auto got = read_some(connection.client, buffer);
    if (!got) {
        return false;
    }
    take_client_bytes(connection.framing, buffer.data(), *got);
    connection.to_server.add(buffer.data(), *got);
    return true;
}

void accept_connection(const FileDescriptor& listener, const std::string& server_display,
                       std::vector<Connection>& connections, ProxyLog& log)
{
    Connection connection;
    connection.client = FileDescriptor(accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection.client.valid()) {
        return;
    }
    connection.server = connect_to_server(server_display);
    connection.first = log.connections++ == 0;
    if (connection.server.valid()) {
        connections.push_back(std::move(connection));
    }
}

// What to wait for on one side: to read while the other side's buffer has
// room and, here, `reading` allows; to write while there is something to
// send. A side with neither is left out, so that its hang-up cannot wake
// the loop again and again.
pollfd wanted(const FileDescriptor& fd, bool reading, const Outgoing& room, const Outgoing& out)
{
    short events = 0;
    if (reading && !room.full()) {
        events |= POLLIN;
    }
    if (!out.bytes.empty()) {
        events |= POLLOUT;
    }
    return {events != 0 ? fd.get() : -1, events, 0};
}

// One connection's turn after the poll, given what its sides reported.
void serve(Connection& connection, const pollfd& client, const pollfd& server, const MessageBreak& breakage,
           ProxyLog& log, std::vector<std::uint8_t>& buffer)
{
    const auto readable = [](const pollfd& side) { return (side.revents & (POLLIN | POLLHUP | POLLERR)) != 0; };
    const auto writable = [](const pollfd& side) { return (side.revents & (POLLOUT | POLLHUP | POLLERR)) != 0; };
    if ((client.events & POLLIN) != 0 && readable(client) && !from_client(connection, buffer)) {
        connection.open = false;
        return;
    }
    // The server's end: what it sent before still goes to the client.
    if ((server.events & POLLIN) != 0 && readable(server) && !from_server(connection, breakage, log, buffer)) {
        connection.held = true;
        connection.close_at = Clock::now();
        connection.to_server.bytes.clear();
    }
    if ((writable(server) && !send_some(connection.server, connection.to_server)) ||
        (writable(client) && !send_some(connection.client, connection.to_client))) {
        connection.open = false;
        return;
    }
    if (connection.close_at && Clock::now() >= *connection.close_at && connection.to_client.bytes.empty()) {
        connection.open = false;
    }
}

// The proxy's thread: everything it needs, its descriptors owned.
struct ProxyWork {
    FileDescriptor listener;
    FileDescriptor stop; // the read end: readable, or hung up, once the proxy is to end
    std::string server_display;
    MessageBreak breakage;
    std::shared_ptr<ProxyLog> log;

    void run() const
    {
        std::vector<Connection> connections;
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            std::vector<pollfd> polled = {{stop.get(), POLLIN, 0}, {listener.get(), POLLIN, 0}};
            for (const auto& connection : connections) {
                const bool reading = !connection.close_at;
                polled.push_back(wanted(connection.client, reading, connection.to_server, connection.to_client));
                polled.push_back(
                    wanted(connection.server, reading && !connection.held, connection.to_client, connection.to_server));
            }
            // Woken at least every 20 ms for the connections that close at a time.
            if (poll(polled.data(), polled.size(), 20) < 0 && errno != EINTR) {
                return;
            }
            if (polled[0].revents != 0) {
                return;
            }
            for (std::size_t i = 0; i < connections.size(); ++i) {
                serve(connections[i], polled[2 + 2 * i], polled[3 + 2 * i], breakage, *log, buffer);
            }
            connections.erase(std::remove_if(connections.begin(), connections.end(),
                                             [](const Connection& connection) { return !connection.open; }),
                              connections.end());
            if (polled[1].revents != 0) {
                accept_connection(listener, server_display, connections, *log);
            }
        }
    }
};

} // namespace

X11Proxy start_x11_proxy(const std::string& server_display, const MessageBreak& breakage)
{
    Listener listener = listen_on_loopback();
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    FileDescriptor stop_read(stop[0]);
    X11Proxy proxy;
    proxy.stop = FileDescriptor(stop[1]);
    proxy.display = "127.0.0.1:" + std::to_string(listener.port - 6000);
    proxy.log = std::make_shared<ProxyLog>();
    // Should the thread not start, the work, and with it each descriptor, is
    // destroyed with the throw.
    proxy.thread = std::thread(
        &ProxyWork::run, ProxyWork{std::move(listener.fd), std::move(stop_read), server_display, breakage, proxy.log});
    return proxy;
}

namespace {

// The write end closed wakes the thread, which closes its connections and ends.
void end_proxy_thread(X11Proxy& proxy) noexcept
{
    proxy.stop.reset();
    if (proxy.thread.joinable()) {
        proxy.thread.join();
    }
}

} // namespace

X11Proxy& X11Proxy::operator=(X11Proxy&& other) noexcept
{
    if (this != &other) {
        end_proxy_thread(*this);
        display = std::move(other.display);
        stop = std::move(other.stop);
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
