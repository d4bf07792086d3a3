// A broken X server: a proxy on a loopback port that passes a program's
// bytes to a private server unchanged and the server's back, but for one
// message of the server's, which it breaks as told.
#pragma once

#include "file_descriptor.h"
#include "x11_framing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

enum class Breakage {
    none,
    close_at,      // sends `at` bytes of the message, then closes the connection
    cut_short,     // sends `at` bytes of it, then closes the connection a moment later
    hold_at,       // sends `at` bytes of it, then nothing more, the connection left open
    error_instead, // sends an error of code `value` answering the same request instead
    set_field,     // sends it with the `width` bytes at offset `at` set to `value`
};

struct MessageBreak {
    std::string message; // a ServerMessage's name: "setup", "reply GetGeometry"
    int occurrence = 1;  // which of the messages of that name, from 1
    Breakage how = Breakage::none;
    std::size_t at = 0;
    int width = 1;
    std::uint32_t value = 0;
};

// What the server sent on the first connection, and whether the break happened.
struct ProxyLog {
    std::vector<ServerMessage> messages;
    std::vector<std::vector<std::uint8_t>> heads; // the first bytes of each, as the server sent them
    bool broke = false;
    int connections = 0;
};

// Owns the proxy's thread: whatever ends the scope it lives in, a throw
// among it, its destructor closes every connection and joins the thread.
// The thread never blocks (its sockets are non-blocking, and it reads no
// more from one side while the other's buffer is full), so the join ends
// soon even when a client has stopped reading.
struct X11Proxy {
    X11Proxy() = default;
    X11Proxy(const X11Proxy&) = delete;
    X11Proxy& operator=(const X11Proxy&) = delete;
    X11Proxy(X11Proxy&& other) noexcept = default;
    // Ends the proxy this one held before taking the other's.
    X11Proxy& operator=(X11Proxy&& other) noexcept;
    ~X11Proxy();

    std::string display; // "127.0.0.1:N", for the program's DISPLAY
    FileDescriptor stop; // closed, it tells the thread to end
    std::thread thread;
    std::shared_ptr<ProxyLog> log;
};

// Listens on a loopback port the kernel chose, at once, and forwards each
// connection to `server_display`'s Unix socket in a thread of its own; the
// break applies to the first connection. Throws std::runtime_error when it
// cannot listen.
X11Proxy start_x11_proxy(const std::string& server_display, const MessageBreak& breakage);

// Closes every connection, ends the thread and returns its log. Safe to call
// twice; the destructor does the same. End the program first where it may
// still run: its connection is closed under it.
ProxyLog stop_x11_proxy(X11Proxy& proxy);
