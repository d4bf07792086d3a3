#include "wire_mutation.h"

#include "x11_names.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

using Fields = std::map<std::size_t, const char*>;

const Fields& setup_fields()
{
    static const Fields fields = {
        {0, "status"},
        {1, "reason-length"},
        {2, "protocol-major"},
        {4, "protocol-minor"},
        {6, "length"},
        {8, "release"},
        {12, "resource-id-base"},
        {16, "resource-id-mask"},
        {20, "motion-buffer-size"},
        {24, "vendor-length"},
        {26, "max-request-length"},
        {28, "roots"},
        {29, "formats"},
        {30, "image-byte-order"},
        {31, "bitmap-bit-order"},
        {32, "scanline-unit"},
        {33, "scanline-pad"},
        {34, "min-keycode"},
        {35, "max-keycode"},
    };
    return fields;
}

// A reply's own field at `offset`, where the table has one at a fixed
// place: xcb-proto's name with hyphens ("border-width"); empty otherwise.
std::string reply_field(const ServerMessage& message, std::size_t offset)
{
    const X11Field* field = message.request.known != nullptr
                                ? find_reply_field(*message.request.known, static_cast<unsigned>(offset))
                                : nullptr;
    if (field == nullptr) {
        return {};
    }
    std::string name = field->name;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

const Fields& header_fields(MessageKind kind)
{
    static const Fields reply = {{0, "type"}, {1, "data"}, {2, "sequence"}, {4, "length"}};
    static const Fields error = {{0, "type"},      {1, "error-code"},   {2, "sequence"},
                                 {4, "bad-value"}, {8, "minor-opcode"}, {10, "major-opcode"}};
    static const Fields event = {{0, "event-code"}, {1, "detail"}, {2, "sequence"}, {4, "length"}, {8, "evtype"}};
    return kind == MessageKind::reply ? reply : kind == MessageKind::error ? error : event;
}

// The pixmap formats that follow the setup reply's vendor string.
std::string setup_format_field(const std::vector<std::uint8_t>& head, std::size_t offset)
{
    if (head.size() < 40) {
        return {};
    }
    const std::size_t vendor = static_cast<std::size_t>(head[24]) | static_cast<std::size_t>(head[25]) << 8;
    const std::size_t formats = 40 + (vendor + 3) / 4 * 4;
    if (offset < 40) {
        return {};
    }
    if (offset < formats) {
        return "vendor byte " + std::to_string(offset - 40);
    }
    if (offset >= formats + 8 * std::size_t{head[29]}) {
        return {};
    }
    static const std::array<const char*, 8> names = {
        "depth", "bits-per-pixel", "scanline-pad", "pad", "pad", "pad", "pad", "pad"};
    return "format " + std::to_string((offset - formats) / 8) + " " + names.at((offset - formats) % 8);
}

std::string how_name(Breakage how)
{
    switch (how) {
    case Breakage::close_at:
        return "close_at";
    case Breakage::cut_short:
        return "cut_short";
    case Breakage::hold_at:
        return "hold_at";
    case Breakage::error_instead:
        return "error_instead";
    case Breakage::set_field:
        return "set_field";
    case Breakage::none:
        break;
    }
    return "none";
}

std::string shell_quoted(const std::string& word)
{
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Values that parsers trip on, for a field `width` bytes wide that held `old`.
std::uint32_t pick_value(std::mt19937& random, int width, std::uint32_t old)
{
    const std::uint32_t top = width == 4 ? 0xffffffffU : (1U << (8 * width)) - 1;
    const std::array<std::uint32_t, 10> values = {0,
                                                  1,
                                                  2,
                                                  top,
                                                  top / 2,
                                                  top / 2 + 1,
                                                  (old + 1) & top,
                                                  (old - 1) & top,
                                                  (old * 2) & top,
                                                  static_cast<std::uint32_t>(random()) & top};
    return values.at(std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
}

} // namespace

std::string field_name(const ServerMessage& message, const std::vector<std::uint8_t>& head, std::size_t offset,
                       int width)
{
    const Fields* fields = &header_fields(message.kind);
    if (message.kind == MessageKind::setup) {
        std::string format = setup_format_field(head, offset);
        if (!format.empty()) {
            return format;
        }
        fields = &setup_fields();
    } else if (message.kind == MessageKind::reply && (offset == 1 || offset >= 8)) {
        std::string own = reply_field(message, offset);
        if (!own.empty()) {
            return own;
        }
    }
    const auto found = fields->find(offset);
    if (found != fields->end()) {
        return found->second;
    }
    return width == 1 ? "byte " + std::to_string(offset)
                      : "bytes " + std::to_string(offset) + "-" + std::to_string(offset + width - 1);
}

MessageBreak random_break(std::mt19937& random, const ProxyLog& clean)
{
    auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::size_t index = below(clean.messages.size());
    const ServerMessage& message = clean.messages[index];
    const auto& head = clean.heads[index];
    MessageBreak breakage;
    breakage.message = message.name;
    for (std::size_t i = 0; i <= index; ++i) {
        breakage.occurrence += i < index && clean.messages[i].name == message.name ? 1 : 0;
    }
    const std::size_t choice = below(100);
    if (choice < 60) {
        breakage.how = Breakage::set_field;
        breakage.width = std::array<int, 3>{1, 2, 4}.at(below(3));
        const std::size_t span = std::min(head.size(), message.kind == MessageKind::setup ? head.size() : 64);
        const std::size_t slots = span / static_cast<std::size_t>(breakage.width);
        breakage.at = below(std::max<std::size_t>(slots, 1)) * static_cast<std::size_t>(breakage.width);
        std::uint32_t old = 0;
        for (int i = 0; i < breakage.width && breakage.at + static_cast<std::size_t>(i) < head.size(); ++i) {
            old |= static_cast<std::uint32_t>(head[breakage.at + static_cast<std::size_t>(i)]) << (8 * i);
        }
        breakage.value = pick_value(random, breakage.width, old);
    } else if (choice < 80) {
        breakage.how = Breakage::close_at;
        breakage.at = below(message.length);
    } else if (choice < 90) {
        breakage.how = Breakage::cut_short;
        breakage.at = below(message.length);
    } else if (choice < 97) {
        breakage.how = Breakage::error_instead;
        breakage.value = static_cast<std::uint32_t>(1 + below(last_core_error));
    } else {
        breakage.how = Breakage::hold_at;
        breakage.at = below(message.length);
    }
    return breakage;
}

std::string describe_break(const MessageBreak& breakage, const ProxyLog& clean)
{
    std::string text = breakage.message + " #" + std::to_string(breakage.occurrence) + ": ";
    switch (breakage.how) {
    case Breakage::set_field: {
        std::string field = "byte " + std::to_string(breakage.at);
        int seen = 0;
        for (std::size_t i = 0; i < clean.messages.size(); ++i) {
            if (clean.messages[i].name == breakage.message && ++seen == breakage.occurrence) {
                field = field_name(clean.messages[i], clean.heads[i], breakage.at, breakage.width);
            }
        }
        return text + field + " (byte " + std::to_string(breakage.at) + ", " + std::to_string(breakage.width) +
               " bytes) set to " + std::to_string(breakage.value);
    }
    case Breakage::close_at:
        return text + "connection closed after " + std::to_string(breakage.at) + " bytes of it";
    case Breakage::cut_short:
        return text + "cut after " + std::to_string(breakage.at) + " bytes, then the connection closed";
    case Breakage::hold_at:
        return text + "cut after " + std::to_string(breakage.at) + " bytes, the connection left open";
    case Breakage::error_instead:
        return text + "answered by error " + std::to_string(breakage.value) + " instead";
    case Breakage::none:
        break;
    }
    return text + "unchanged";
}

std::string break_arguments(const MessageBreak& breakage)
{
    return shell_quoted(breakage.message) + " " + std::to_string(breakage.occurrence) + " " + how_name(breakage.how) +
           " " + std::to_string(breakage.at) + " " + std::to_string(breakage.width) + " " +
           std::to_string(breakage.value);
}

bool parse_break(const std::vector<std::string>& words, MessageBreak& breakage)
{
    if (words.size() != 6) {
        return false;
    }
    breakage.message = words[0];
    breakage.how = Breakage::none;
    for (const Breakage how :
         {Breakage::close_at, Breakage::cut_short, Breakage::hold_at, Breakage::error_instead, Breakage::set_field}) {
        if (how_name(how) == words[2]) {
            breakage.how = how;
        }
    }
    try {
        breakage.occurrence = std::stoi(words[1]);
        breakage.at = std::stoul(words[3]);
        breakage.width = std::stoi(words[4]);
        breakage.value = static_cast<std::uint32_t>(std::stoul(words[5]));
    } catch (const std::exception&) {
        return false;
    }
    return breakage.how != Breakage::none && (breakage.width == 1 || breakage.width == 2 || breakage.width == 4);
}
