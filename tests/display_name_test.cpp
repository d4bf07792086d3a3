// How the programs read the display name GLUT will open, and which names
// they refuse: those whose display or screen number Xlib would wrap into
// another int (strtoul's reading, stored in an int).

#include <gtest/gtest.h>

#include "child_process.h"
#include "display_name.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Name {
    const char* name = nullptr;
    bool wraps = false;
};

TEST(DisplayName, WrapsOnlyNumbersOutsideAnInt)
{
    const std::vector<Name> names = {
        {":0", false},
        {":0.0", false},
        {":2147483647.2147483647", false},
        {":0002147483647", false}, // leading zeros add nothing
        {":0.-0", false},          // minus zero is zero
        {":0.+3", false},          // strtoul takes a plus sign
        {"host:12.3", false},
        {"unix:0.1", false},
        {"tcp/host:7", false},
        {"[::1]:0.0", false},
        {"/tmp/.X11-unix/X0", false},
        {"/path/to/socket:4", false},
        {"", false},
        {"no-colon", false},
        {":", false},
        {":abc.def", false}, // Xlib rejects it itself
        {":0.", false},
        {":0.2147483648", true},
        {":0.4294967295", true},
        {":0.-1", true},
        {":0. -1", true}, // strtoul skips the space
        {":0.99999999999999999999999", true},
        {":2147483648", true},
        {":4294967296", true},
        {":-1", true},
        {": -5.0", true},
        {"unix:0.2147483648", true},
        {"host:1.-1", true},
        {"[::1]:4294967296", true},
        {"tcp/host:-2", true},
        {"/path/to/socket:-1", true},
        {":0x1.2147483648", true}, // the screen is checked even where the display does not parse
    };
    for (const Name& n : names) {
        EXPECT_EQ(display_name_wraps(n.name), n.wraps) << "'" << n.name << "'";
    }
}

struct CommandLine {
    std::vector<std::string> args;
    const char* environment = nullptr; // DISPLAY, or null for none
    const char* expected = nullptr;    // null for none
};

TEST(DisplayName, IsTheLastDisplayOptionElseTheEnvironment)
{
    const std::vector<CommandLine> lines = {
        {{}, ":5", ":5"},
        {{}, nullptr, nullptr},
        {{"-display", ":1"}, ":5", ":1"},
        {{"-display", ":1"}, nullptr, ":1"},
        {{"-display", ":1", "-display", ":2"}, ":5", ":2"},
        {{"-display", ""}, ":5", ":5"}, // empty means Xlib's default
        {{"-display"}, ":5", ":5"},     // GLUT refuses it itself
        {{"-display", ":1", "-display"}, ":5", ":1"},
        {{"-geometry", "-display", ":1"}, ":5", ":5"}, // -geometry's value
        {{"-display", "-geometry", "10x10"}, ":5", "-geometry"},
        {{"-iconic", "-display", ":1"}, ":5", ":1"},
        {{"x", "-display", ":1", "y"}, nullptr, ":1"},
    };
    for (const CommandLine& line : lines) {
        std::vector<std::string> strings = {"program"};
        strings.insert(strings.end(), line.args.begin(), line.args.end());
        std::vector<char*> argv = pointers_to(strings);
        if (line.environment != nullptr) {
            setenv("DISPLAY", line.environment, 1);
        } else {
            unsetenv("DISPLAY");
        }
        const char* name = display_name_for_glut(static_cast<int>(strings.size()), argv.data());
        std::string args;
        for (const std::string& a : line.args) {
            args += " '" + a + "'";
        }
        if (line.expected == nullptr) {
            EXPECT_EQ(name, nullptr) << args;
        } else {
            ASSERT_NE(name, nullptr) << args;
            EXPECT_STREQ(name, line.expected) << args;
        }
    }
}

} // namespace
