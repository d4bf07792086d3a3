// One change to what the server sends, picked at random from the messages
// of a clean run, and named for people: the message, the field, the value.
#pragma once

#include "x11_proxy.h"

#include <cstdint>
#include <random>
#include <string>

// The name of the field `width` bytes wide at `offset` in a message the
// server sent ("width", "max-request-length", "format 1 bits-per-pixel"),
// or "byte N" where it has none here. `head` is the message's start.
std::string field_name(const ServerMessage& message, const std::vector<std::uint8_t>& head, std::size_t offset,
                       int width);

// A break of one message of `clean`'s, aware of its framing: a field set
// to a value that matters to parsers (0, 1, the extremes, a neighbour of
// the old one), the message cut or closed at a byte, or an error in place
// of a reply.
MessageBreak random_break(std::mt19937& random, const ProxyLog& clean);

// "reply GetGeometry #1: width (byte 16, 2 bytes) set to 32767".
std::string describe_break(const MessageBreak& breakage, const ProxyLog& clean);

// The break as scripts/fuzz --wire --replay takes it, quoted for a shell.
std::string break_arguments(const MessageBreak& breakage);

// The break named by those arguments; false if they name none.
bool parse_break(const std::vector<std::string>& words, MessageBreak& breakage);
