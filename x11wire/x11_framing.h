// X11's framing on one connection, as a proxy between client and server
// sees it: where each message ends in either direction, which request each
// reply or error answers (by sequence number), and the extensions' major
// opcodes, learnt from the replies to QueryExtension.
#pragma once

#include "x11_protocol.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class MessageKind { setup, reply, error, event };

// A request the client sent, as far as replies and errors name it.
struct Request {
    std::string name; // "GetGeometry", "GLX.QueryServerString", "QueryExtension(MIT-SHM)"
    int major = 0;
    int minor = 0;
    const X11Request* known = nullptr; // the table's entry, where it has one
};

// A complete message from the server.
struct ServerMessage {
    MessageKind kind = MessageKind::setup;
    std::size_t length = 0;
    // What it is, for people and for picking it: "setup", "reply GetGeometry",
    // "reply GLX.QueryServerString", "error BadWindow on MapWindow",
    // "event Expose", "event XInputExtension.RawMotion".
    std::string name;
    // For replies and errors, the request they answer; empty for others.
    Request request;
    std::uint16_t sequence = 0;
};

struct X11Framing {
    bool msb_first = false;
    bool client_setup_done = false;
    bool server_setup_done = false;
    std::uint32_t last_sequence = 0;                        // of the last request the client sent
    std::map<std::uint16_t, Request> requests;              // by the low 16 bits of their sequence
    std::map<std::uint16_t, std::string> extension_queries; // QueryExtension's name, by sequence
    std::map<int, std::string> extensions;                  // major opcode to name
    std::map<int, std::string> extension_events;            // first event code to name
    std::map<int, std::string> extension_errors;            // first error code to name
    std::vector<std::uint8_t> client_bytes;                 // a request not yet complete
};

// Takes bytes the client sent, in order: each complete request gets the
// next sequence number and is remembered by name.
void take_client_bytes(X11Framing& framing, const std::uint8_t* bytes, std::size_t count);

// The length of the server message at the start of `bytes`, once enough of
// it has arrived to tell (8 bytes for the setup reply, 32 for the others).
std::optional<std::size_t> server_message_length(const X11Framing& framing, const std::uint8_t* bytes,
                                                 std::size_t count);

// Describes a complete server message and learns from it (the setup's
// end, extension opcodes from QueryExtension's replies).
ServerMessage take_server_message(X11Framing& framing, const std::uint8_t* bytes, std::size_t length);

// The 16- and 32-bit fields of a message in the connection's byte order.
std::uint32_t read_card(const X11Framing& framing, const std::uint8_t* at, int width);
void write_card(const X11Framing& framing, std::uint8_t* at, int width, std::uint32_t value);
