#include "x11_names.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Key = std::pair<std::string, int>;

const std::map<Key, const X11Request*>& requests_by_opcode()
{
    static const std::map<Key, const X11Request*> requests = [] {
        const auto by_opcode = [](const X11Request& r) { return std::make_pair(Key{r.extension, r.opcode}, &r); };
        std::map<Key, const X11Request*> found;
        std::transform(x11_requests().begin(), x11_requests().end(), std::inserter(found, found.end()), by_opcode);
        return found;
    }();
    return requests;
}

// Events' or errors' names by extension, number and whether the number is
// a GenericEvent's type.
using Codes = std::map<std::tuple<std::string, int, bool>, std::string>;

Codes codes_by_number(const std::vector<X11Code>& codes)
{
    const auto by_number = [](const X11Code& c) {
        return std::make_pair(std::make_tuple(std::string(c.extension), c.number, c.generic), std::string(c.name));
    };
    Codes found;
    std::transform(codes.begin(), codes.end(), std::inserter(found, found.end()), by_number);
    return found;
}

const Codes& events()
{
    static const Codes codes = codes_by_number(x11_events());
    return codes;
}

const Codes& errors()
{
    static const Codes codes = codes_by_number(x11_errors());
    return codes;
}

const std::string* code_name(const Codes& codes, const std::string& extension, int number, bool generic)
{
    const auto found = codes.find({extension, number, generic});
    return found != codes.end() ? &found->second : nullptr;
}

// The core's names as Xlib spells them, where xcb-proto spells them
// otherwise: the names the framing has always given.
const std::string& xlib_spelling(const std::string& name)
{
    static const std::map<std::string, std::string> xlib = {
        {"GraphicsExposure", "GraphicsExpose"},
        {"NoExposure", "NoExpose"},
        {"GeGeneric", "GenericEvent"},
        {"Colormap", "Color"},
        {"GContext", "GC"},
    };
    const auto found = xlib.find(name);
    return found != xlib.end() ? found->second : name;
}

std::string extension_code(const std::string& extension, const std::string* name, int number)
{
    return extension + "." + (name != nullptr ? *name : std::to_string(number));
}

} // namespace

const X11Request* find_request(const std::string& extension, int opcode)
{
    const auto found = requests_by_opcode().find({extension, opcode});
    return found != requests_by_opcode().end() ? found->second : nullptr;
}

const X11Field* find_reply_field(const X11Request& request, unsigned offset)
{
    const auto found = std::find_if(request.reply_fields.begin(), request.reply_fields.end(),
                                    [offset](const X11Field& field) { return field.offset == offset; });
    return found != request.reply_fields.end() ? &*found : nullptr;
}

std::string core_request_name(int opcode)
{
    const X11Request* request = find_request("", opcode);
    return request != nullptr ? request->name : "request " + std::to_string(opcode);
}

std::string extension_request_name(const std::string& extension, int minor)
{
    const X11Request* request = find_request(extension, minor);
    return extension + "." + (request != nullptr ? request->name : std::to_string(minor));
}

std::string core_event_name(int code)
{
    const std::string* name = code_name(events(), "", code, false);
    return name != nullptr ? xlib_spelling(*name) : "event " + std::to_string(code);
}

std::string core_error_name(int code)
{
    const std::string* name = code_name(errors(), "", code, false);
    // xcb-proto names them without the "Bad" of X11's names.
    return name != nullptr ? "Bad" + xlib_spelling(*name) : "error " + std::to_string(code);
}

std::string extension_event_name(const std::string& extension, int offset, int second_byte)
{
    // XKB's events all come with its first event code; their type is in
    // the second byte, where xcb-proto numbers them.
    if (extension == "XKEYBOARD") {
        const std::string* name = offset == 0 ? code_name(events(), extension, second_byte, false) : nullptr;
        return extension_code(extension, name, offset);
    }
    return extension_code(extension, code_name(events(), extension, offset, false), offset);
}

std::string generic_event_name(const std::string& extension, int event_type)
{
    return extension_code(extension, code_name(events(), extension, event_type, true), event_type);
}

std::string extension_error_name(const std::string& extension, int offset)
{
    return extension_code(extension, code_name(errors(), extension, offset, false), offset);
}
