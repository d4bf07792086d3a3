#include "x11_framing.h"

#include "x11_names.h"

#include <utility>

namespace {

constexpr int query_extension = 98;

std::size_t padded(std::size_t length)
{
    return (length + 3) / 4 * 4;
}

// The extension whose codes start at the largest base not above `code`,
// and the code's offset from it; none when no extension's does.
std::optional<std::pair<std::string, int>> extension_code(const std::map<int, std::string>& bases, int code)
{
    auto above = bases.upper_bound(code);
    if (above == bases.begin()) {
        return std::nullopt;
    }
    --above;
    return std::make_pair(above->second, code - above->first);
}

Request describe_request(const X11Framing& framing, const std::uint8_t* request)
{
    if (request[0] < first_extension_opcode) {
        return {core_request_name(request[0]), request[0], 0, find_request("", request[0])};
    }
    const auto extension = framing.extensions.find(request[0]);
    if (extension == framing.extensions.end()) {
        return {"extension " + std::to_string(request[0]) + "." + std::to_string(request[1]), request[0], request[1],
                nullptr};
    }
    return {extension_request_name(extension->second, request[1]), request[0], request[1],
            find_request(extension->second, request[1])};
}

// The length of the request at `bytes`, once its header is there: its
// length field in words, or BIG-REQUESTS' form, a 0 there and the
// length in the next 32 bits.
std::optional<std::size_t> request_length(const X11Framing& framing, const std::uint8_t* bytes, std::size_t count)
{
    if (count < 4) {
        return std::nullopt;
    }
    std::size_t words = read_card(framing, bytes + 2, 2);
    if (words == 0) {
        if (count < 8) {
            return std::nullopt;
        }
        words = read_card(framing, bytes + 4, 4);
    }
    // A length below the header's own can only be the client's fault; read
    // it as the header alone rather than stall.
    return words == 0 ? 4 : words * 4;
}

// The connection set-up the client sends first: its byte order, the
// protocol version and the authorisation's name and data, each padded.
std::optional<std::size_t> client_setup_length(X11Framing& framing, const std::uint8_t* bytes, std::size_t count)
{
    if (count < 12) {
        return std::nullopt;
    }
    framing.msb_first = bytes[0] == 'B';
    return 12 + padded(read_card(framing, bytes + 6, 2)) + padded(read_card(framing, bytes + 8, 2));
}

void learn_extension(X11Framing& framing, const std::uint8_t* reply)
{
    const std::uint16_t sequence = static_cast<std::uint16_t>(read_card(framing, reply + 2, 2));
    const auto query = framing.extension_queries.find(sequence);
    if (query == framing.extension_queries.end()) {
        return;
    }
    const std::string name = query->second;
    framing.extension_queries.erase(query);
    if (reply[8] == 0) {
        return; // not present
    }
    framing.extensions[reply[9]] = name;
    if (reply[10] != 0) {
        framing.extension_events[reply[10]] = name;
    }
    if (reply[11] != 0) {
        framing.extension_errors[reply[11]] = name;
    }
}

Request answered_request(const X11Framing& framing, std::uint16_t sequence)
{
    const auto found = framing.requests.find(sequence);
    return found != framing.requests.end() ? found->second : Request{"an unknown request", 0, 0, nullptr};
}

} // namespace

std::uint32_t read_card(const X11Framing& framing, const std::uint8_t* at, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int shift = framing.msb_first ? (width - 1 - i) * 8 : i * 8;
        value |= static_cast<std::uint32_t>(at[i]) << shift;
    }
    return value;
}

void write_card(const X11Framing& framing, std::uint8_t* at, int width, std::uint32_t value)
{
    for (int i = 0; i < width; ++i) {
        const int shift = framing.msb_first ? (width - 1 - i) * 8 : i * 8;
        at[i] = static_cast<std::uint8_t>(value >> shift);
    }
}

void take_client_bytes(X11Framing& framing, const std::uint8_t* bytes, std::size_t count)
{
    auto& pending = framing.client_bytes;
    pending.insert(pending.end(), bytes, bytes + count);
    std::size_t at = 0;
    while (at < pending.size()) {
        const std::uint8_t* request = pending.data() + at;
        const std::size_t available = pending.size() - at;
        const auto length = framing.client_setup_done ? request_length(framing, request, available)
                                                      : client_setup_length(framing, request, available);
        if (!length || *length > available) {
            break;
        }
        if (!framing.client_setup_done) {
            framing.client_setup_done = true;
        } else {
            const auto sequence = static_cast<std::uint16_t>(++framing.last_sequence);
            framing.requests[sequence] = describe_request(framing, request);
            if (request[0] == query_extension && *length >= 8) {
                const std::size_t name_length = read_card(framing, request + 4, 2);
                if (8 + name_length <= *length) {
                    const std::string name(reinterpret_cast<const char*>(request + 8), name_length);
                    framing.extension_queries[sequence] = name;
                    framing.requests[sequence].name += "(" + name + ")";
                }
            }
        }
        at += *length;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
}

std::optional<std::size_t> server_message_length(const X11Framing& framing, const std::uint8_t* bytes,
                                                 std::size_t count)
{
    if (!framing.server_setup_done) {
        if (count < 8) {
            return std::nullopt;
        }
        return 8 + 4 * static_cast<std::size_t>(read_card(framing, bytes + 6, 2));
    }
    if (count < 32) {
        return std::nullopt;
    }
    if (bytes[0] == 1 || (bytes[0] & 0x7f) == generic_event_code) {
        return 32 + 4 * static_cast<std::size_t>(read_card(framing, bytes + 4, 4));
    }
    return 32;
}

ServerMessage take_server_message(X11Framing& framing, const std::uint8_t* bytes, std::size_t length)
{
    ServerMessage message;
    message.length = length;
    if (!framing.server_setup_done) {
        framing.server_setup_done = true;
        message.kind = MessageKind::setup;
        message.name = "setup";
        return message;
    }
    message.sequence = static_cast<std::uint16_t>(read_card(framing, bytes + 2, 2));
    const int code = bytes[0] & 0x7f;
    if (bytes[0] == 0) {
        message.kind = MessageKind::error;
        message.request = answered_request(framing, message.sequence);
        const auto extension = extension_code(framing.extension_errors, bytes[1]);
        const std::string error = bytes[1] <= last_core_error || !extension
                                      ? core_error_name(bytes[1])
                                      : extension_error_name(extension->first, extension->second);
        message.name = "error " + error + " on " + message.request.name;
    } else if (bytes[0] == 1) {
        message.kind = MessageKind::reply;
        message.request = answered_request(framing, message.sequence);
        message.name = "reply " + message.request.name;
        if (message.request.major == query_extension) {
            learn_extension(framing, bytes);
        }
    } else if (code == generic_event_code) {
        message.kind = MessageKind::event;
        const auto extension = framing.extensions.find(bytes[1]);
        const int event_type = static_cast<int>(read_card(framing, bytes + 8, 2));
        message.name = "event " + (extension != framing.extensions.end()
                                       ? generic_event_name(extension->second, event_type)
                                       : std::to_string(bytes[1]) + "." + std::to_string(event_type));
    } else {
        message.kind = MessageKind::event;
        const auto extension = extension_code(framing.extension_events, code);
        message.name = "event " + (code < first_extension_event || !extension
                                       ? core_event_name(code)
                                       : extension_event_name(extension->first, extension->second, bytes[1]));
    }
    return message;
}
