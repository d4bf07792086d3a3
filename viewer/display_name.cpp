#include "display_name.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Whether the number that starts text, read as strtoul reads it (space, a
// sign, then decimal digits), lies outside 0..INT_MAX. Text without digits
// is Xlib's to reject.
bool number_wraps(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const size_t digits_start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    std::string_view digits = text.substr(digits_start, at - digits_start);
    if (digits.empty()) {
        return false;
    }
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty()) {
        return false; // zero, whatever its sign
    }
    if (negative) {
        return true;
    }
    const std::string int_max = std::to_string(INT_MAX);
    return digits.size() > int_max.size() || (digits.size() == int_max.size() && digits > int_max);
}

// The name as one line of plain text: bytes that are not printable ASCII,
// such as a terminal's escape sequences, are shown as \xHH.
std::string printable(std::string_view name)
{
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            shown += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        }
    }
    return shown;
}

} // namespace

const char* display_name_for_glut(int argc, char** argv)
{
    const char* name = nullptr;
    // GLUT takes the value after -display and -geometry whatever it looks
    // like, and the last -display wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0) {
            name = argv[++i];
        } else if (std::strcmp(argv[i], "-geometry") == 0) {
            ++i;
        }
    }
    // An empty name makes Xlib read $DISPLAY, as no name does.
    if (name == nullptr || *name == '\0') {
        name = std::getenv("DISPLAY");
    }
    return name;
}

bool display_name_wraps(const char* name)
{
    // [protocol/][host]:display[.screen], split as Xlib splits it: the
    // protocol ends at the last slash, the display starts after the last colon.
    std::string_view rest(name);
    const size_t slash = rest.rfind('/');
    if (slash != std::string_view::npos) {
        rest.remove_prefix(slash + 1);
    }
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(colon + 1);
    if (number_wraps(rest)) {
        return true;
    }
    const size_t dot = rest.find('.');
    return dot != std::string_view::npos && number_wraps(rest.substr(dot + 1));
}

void refuse_wrapping_display_name(int argc, char** argv)
{
    const char* name = display_name_for_glut(argc, argv);
    if (name == nullptr || !display_name_wraps(name)) {
        return;
    }
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::fprintf(stderr, "%s: invalid display name '%s'\n", printable(program).c_str(), printable(name).c_str());
    std::exit(EXIT_FAILURE);
}
