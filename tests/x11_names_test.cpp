// The table of X11's messages made from xcb-proto, and the framing's names
// from it, against the protocol documents' own numbers: the X Window System
// Protocol's encoding (Appendix B) and the extensions' specifications
// (GLX 1.4's encoding, XInput 2, XKB, Present and the others).

#include "x11_framing.h"
#include "x11_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A request, its fixed length in bytes (4 times the protocol's request
// length; 0 where it varies) and its reply's (32 plus 4 times the reply's
// length field; 0 where it varies, -1 where there is no reply).
struct RequestCase {
    const char* extension;
    int opcode;
    const char* name;
    unsigned length;
    // Signed so that -1 fits. HasItsNameAndLengths looks at the sign before it casts to unsigned,
    // since a cast -1 would turn into a huge length.
    int reply_length;
};

// Must stay in the namespace of RequestCase, where gtest's printer finds it by argument-dependent
// lookup. The text also becomes the test's name through PrintedName, so two cases of one suite
// must not print alike.
std::ostream& operator<<(std::ostream& out, const RequestCase& c)
{
    return out << c.extension << "." << c.opcode << " " << c.name;
}

// A case's test name: what it prints, in the letters, digits and underscores
// that test names may hold.
struct PrintedName {
    // A template, so that one functor names RequestCase, FieldCase and CodeCase tests alike.
    template <typename Case> std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        std::string name = testing::PrintToString(info.param);
        // "GLX.5 MakeCurrent" becomes "GLX_5_MakeCurrent". Texts that differ only in punctuation
        // would end up as the same name, which gtest refuses within a suite. The cast is needed
        // because isalnum is undefined for negative char values.
        std::replace_if(
            name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
        return name;
    }
};

class KnownRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(KnownRequest, HasItsNameAndLengths)
{
    const RequestCase& expected = GetParam();
    const X11Request* request = find_request(expected.extension, expected.opcode);
    // ASSERT leaves the test here, as the lines below dereference the pointer.
    ASSERT_NE(request, nullptr);
    EXPECT_STREQ(request->name, expected.name);
    EXPECT_EQ(request->length, expected.length);
    // The flag is checked for every case, the reply's length only where there is a reply. An
    // expected 0 is still compared: the table must itself hold 0 for a length that varies.
    EXPECT_EQ(request->reply, expected.reply_length >= 0);
    if (expected.reply_length >= 0) {
        EXPECT_EQ(request->reply_length, static_cast<unsigned>(expected.reply_length));
    }
}

// The lengths follow from the protocol's 4-byte units: GetWindowAttributes is 2 units, so 8 bytes,
// and its reply has a length field of 3, so 32 + 4 * 3 = 44. GetKeyboardControl's reply has 5,
// which gives 52.
INSTANTIATE_TEST_SUITE_P(
    Core, KnownRequest,
    testing::Values(RequestCase{"", 1, "CreateWindow", 0, -1}, RequestCase{"", 3, "GetWindowAttributes", 8, 44},
                    RequestCase{"", 8, "MapWindow", 8, -1}, RequestCase{"", 14, "GetGeometry", 8, 32},
                    RequestCase{"", 16, "InternAtom", 0, 32}, RequestCase{"", 20, "GetProperty", 24, 0},
                    RequestCase{"", 25, "SendEvent", 44, -1}, RequestCase{"", 36, "GrabServer", 4, -1},
                    RequestCase{"", 43, "GetInputFocus", 4, 32}, RequestCase{"", 44, "QueryKeymap", 4, 40},
                    RequestCase{"", 62, "CopyArea", 28, -1}, RequestCase{"", 98, "QueryExtension", 0, 32},
                    RequestCase{"", 101, "GetKeyboardMapping", 8, 0}, RequestCase{"", 103, "GetKeyboardControl", 4, 52},
                    RequestCase{"", 107, "SetScreenSaver", 12, -1}),
    PrintedName{});

// The opcode here is the minor one, which the extension's specification fixes; the major one is
// handed out by the server at run time and so can't be in a table. The names are spelt as
// QueryExtension takes them, hence the long "Generic Event Extension".
INSTANTIATE_TEST_SUITE_P(
    Extensions, KnownRequest,
    testing::Values(RequestCase{"GLX", 1, "Render", 0, -1}, RequestCase{"GLX", 5, "MakeCurrent", 16, 32},
                    RequestCase{"GLX", 7, "QueryVersion", 12, 32}, RequestCase{"GLX", 11, "SwapBuffers", 12, -1},
                    RequestCase{"GLX", 19, "QueryServerString", 12, 0}, RequestCase{"GLX", 21, "GetFBConfigs", 8, 0},
                    RequestCase{"GLX", 34, "CreateContextAttribsARB", 0, -1},
                    RequestCase{"BIG-REQUESTS", 0, "Enable", 4, 32}, RequestCase{"XC-MISC", 1, "GetXIDRange", 4, 32},
                    RequestCase{"Generic Event Extension", 0, "QueryVersion", 8, 32},
                    RequestCase{"MIT-SHM", 0, "QueryVersion", 4, 32}, RequestCase{"MIT-SHM", 1, "Attach", 16, -1},
                    RequestCase{"XInputExtension", 1, "GetExtensionVersion", 0, 32},
                    RequestCase{"XInputExtension", 47, "XIQueryVersion", 8, 32},
                    RequestCase{"XKEYBOARD", 0, "UseExtension", 8, 32},
                    RequestCase{"RENDER", 0, "QueryVersion", 12, 32}, RequestCase{"SHAPE", 0, "QueryVersion", 4, 32},
                    RequestCase{"XFIXES", 0, "QueryVersion", 12, 32}, RequestCase{"Present", 0, "QueryVersion", 12, 32},
                    RequestCase{"DRI2", 0, "QueryVersion", 12, 32}, RequestCase{"DRI3", 0, "QueryVersion", 12, 32},
                    RequestCase{"SYNC", 0, "Initialize", 8, 32}, RequestCase{"RANDR", 0, "QueryVersion", 12, 32},
                    RequestCase{"XFree86-VidModeExtension", 0, "QueryVersion", 4, 32}),
    PrintedName{});

// The core has requests 1 to 119 and NoOperation, 127; the framing names
// the others by number.
TEST(CoreRequests, AreAllNamedAndNoOthers)
{
    for (int opcode = 1; opcode < first_extension_opcode; ++opcode) {
        // 120 to 126 must find nothing, so an entry too many fails as surely as one missing. The
        // opcode is streamed because the loop goes on after a failure.
        const bool defined = opcode <= 119 || opcode == 127;
        EXPECT_EQ(find_request("", opcode) != nullptr, defined) << opcode;
    }
    EXPECT_EQ(core_request_name(127), "NoOperation");
    // A number without an entry still gets a readable name: "request N" in the core, the
    // extension's name and the number otherwise.
    EXPECT_EQ(core_request_name(120), "request 120");
    EXPECT_EQ(extension_request_name("GLX", 99), "GLX.99");
    EXPECT_EQ(extension_request_name("GLX", 21), "GLX.GetFBConfigs");
}

// A reply's field: its byte offset and width, and xcb-proto's name.
struct FieldCase {
    const char* extension;
    int opcode;
    // Counted from the reply's first byte, head included: GetGeometry's depth is at 1, ahead of
    // the sequence number at 2 and the length at 4.
    unsigned offset;
    unsigned width;
    const char* name;
};

// The offset is not printed; the field's name keeps apart cases of one request, such as the three
// of GetGeometry.
std::ostream& operator<<(std::ostream& out, const FieldCase& c)
{
    return out << c.extension << "." << c.opcode << " " << c.name;
}

class ReplyField : public testing::TestWithParam<FieldCase> {};

TEST_P(ReplyField, IsAtItsPlace)
{
    const FieldCase& expected = GetParam();
    const X11Request* request = find_request(expected.extension, expected.opcode);
    ASSERT_NE(request, nullptr);
    const X11Field* found = find_reply_field(*request, expected.offset);
    ASSERT_NE(found, nullptr) << "no field at byte " << expected.offset;
    EXPECT_EQ(found->width, expected.width);
    EXPECT_STREQ(found->name, expected.name);
}

// QueryExtension's major_opcode at 9 and first_error at 11 are the bytes that the Framing test
// below fills with 138 and 140.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyField,
    testing::Values(FieldCase{"", 14, 1, 1, "depth"}, FieldCase{"", 14, 16, 2, "width"},
                    FieldCase{"", 14, 20, 2, "border_width"}, FieldCase{"", 98, 9, 1, "major_opcode"},
                    FieldCase{"", 98, 11, 1, "first_error"}, FieldCase{"", 20, 16, 4, "value_len"},
                    FieldCase{"GLX", 21, 8, 4, "num_FB_configs"}, FieldCase{"GLX", 21, 12, 4, "num_properties"},
                    FieldCase{"GLX", 19, 12, 4, "str_len"}, FieldCase{"XInputExtension", 1, 12, 1, "present"},
                    FieldCase{"BIG-REQUESTS", 0, 8, 4, "maximum_request_length"}),
    PrintedName{});

struct CodeCase {
    // The name the code under test gave, worked out while the parameters are built and only
    // compared in the test body.
    std::string name;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const CodeCase& c)
{
    // Only the expected name is printed, so a test keeps its name when the code gives a wrong one.
    // Each expected name may therefore occur once in the suite.
    return out << c.expected;
}

class CodeName : public testing::TestWithParam<CodeCase> {};

// The last argument of extension_event_name matters for XKEYBOARD, which sends all its events
// under a single code and tells them apart by a type in the second byte: offset 0 with type 2 is
// StateNotify.
TEST_P(CodeName, IsTheProtocols)
{
    EXPECT_EQ(GetParam().name, GetParam().expected);
}

// Core events and errors by code, spelt as Xlib spells them; extensions'
// by their offset from the extension's first code, or their type in a
// GenericEvent.
INSTANTIATE_TEST_SUITE_P(
    EventsAndErrors, CodeName,
    testing::Values(CodeCase{core_event_name(2), "KeyPress"}, CodeCase{core_event_name(12), "Expose"},
                    CodeCase{core_event_name(13), "GraphicsExpose"}, CodeCase{core_event_name(22), "ConfigureNotify"},
                    CodeCase{core_event_name(34), "MappingNotify"}, CodeCase{core_event_name(35), "GenericEvent"},
                    CodeCase{core_event_name(36), "event 36"}, CodeCase{core_error_name(1), "BadRequest"},
                    CodeCase{core_error_name(3), "BadWindow"}, CodeCase{core_error_name(12), "BadColor"},
                    CodeCase{core_error_name(13), "BadGC"}, CodeCase{core_error_name(17), "BadImplementation"},
                    CodeCase{core_error_name(18), "error 18"},
                    CodeCase{extension_event_name("XFIXES", 1, 0), "XFIXES.CursorNotify"},
                    CodeCase{extension_event_name("SHAPE", 0, 0), "SHAPE.Notify"},
                    CodeCase{extension_event_name("MIT-SHM", 0, 0), "MIT-SHM.Completion"},
                    CodeCase{extension_event_name("RANDR", 0, 0), "RANDR.ScreenChangeNotify"},
                    CodeCase{extension_event_name("SYNC", 1, 0), "SYNC.AlarmNotify"},
                    CodeCase{extension_event_name("XKEYBOARD", 0, 2), "XKEYBOARD.StateNotify"},
                    CodeCase{extension_event_name("XFIXES", 9, 0), "XFIXES.9"},
                    CodeCase{generic_event_name("XInputExtension", 13), "XInputExtension.RawKeyPress"},
                    CodeCase{generic_event_name("XInputExtension", 17), "XInputExtension.RawMotion"},
                    CodeCase{generic_event_name("Present", 1), "Present.CompleteNotify"},
                    CodeCase{extension_error_name("GLX", 0), "GLX.BadContext"},
                    CodeCase{extension_error_name("GLX", 9), "GLX.BadFBConfig"},
                    CodeCase{extension_error_name("XFIXES", 0), "XFIXES.BadRegion"},
                    CodeCase{extension_error_name("RANDR", 1), "RANDR.BadCrtc"},
                    CodeCase{extension_error_name("MIT-SHM", 0), "MIT-SHM.BadSeg"},
                    CodeCase{extension_error_name("GLX", 99), "GLX.99"}),
    PrintedName{});

// A connection's bytes, little-endian, as the framing sees them.
class Connection {
public:
    // Both set-ups have to pass before any message, as they do on a real connection; requests are
    // then numbered from 1.
    Connection()
    {
        // The client's set-up, no authorisation; the server's, of no more
        // than its 8-byte head.
        client({'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        server({1, 0, 11, 0, 0, 0, 0, 0});
    }

    void client(const std::vector<std::uint8_t>& bytes) { take_client_bytes(framing_, bytes.data(), bytes.size()); }

    // Takes its bytes by value because it lengthens them. Errors, events and the shortest replies
    // are 32 bytes, so a test writes only the bytes that matter and the rest are zero; longer
    // messages keep their size.
    std::string server(std::vector<std::uint8_t> bytes)
    {
        bytes.resize(std::max<std::size_t>(bytes.size(), 32));
        return take_server_message(framing_, bytes.data(), bytes.size()).name;
    }

private:
    // Shared by both directions: a reply or error can be named only from the requests recorded
    // here.
    X11Framing framing_;
};

// QueryExtension("XFIXES") answered with major opcode 138, first event 87
// and first error 140: what follows is named by XFIXES's own table.
TEST(Framing, NamesAnExtensionsMessagesByItsTable)
{
    Connection connection;
    // Length 4 units, 16 bytes: an 8-byte head, the 6 letters and 2 bytes of padding.
    connection.client({98, 0, 4, 0, 6, 0, 0, 0, 'X', 'F', 'I', 'X', 'E', 'S', 0, 0});
    EXPECT_EQ(connection.server({1, 0, 1, 0, 0, 0, 0, 0, 1, 138, 87, 140}), "reply QueryExtension(XFIXES)");
    connection.client({138, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0});
    // Carries no opcode, only sequence number 2, which leads back to the request just sent.
    EXPECT_EQ(connection.server({1, 0, 2, 0}), "reply XFIXES.QueryVersion");
    connection.client({138, 99, 1, 0});
    // 140 - 140 = 0, BadRegion. The error's own opcode bytes are zero here, so "XFIXES.99" has to
    // come from sequence number 3. The next two errors use the same number, so the request must
    // stay known after its first error.
    EXPECT_EQ(connection.server({0, 140, 3, 0}), "error XFIXES.BadRegion on XFIXES.99");
    EXPECT_EQ(connection.server({0, 141, 3, 0}), "error XFIXES.1 on XFIXES.99");
    // Code 3 lies below XFIXES's first error, so the core's names apply.
    EXPECT_EQ(connection.server({0, 3, 3, 0}), "error BadWindow on XFIXES.99");
    // 88 - 87 = 1, CursorNotify.
    EXPECT_EQ(connection.server({88}), "event XFIXES.CursorNotify");
    EXPECT_EQ(connection.server({12}), "event Expose");
    // A GenericEvent names its extension by major opcode in byte 1 and its type in bytes 8 and 9.
    // Type 1 must stay a number: CursorNotify is 1 only among the events counted from the first
    // event code.
    EXPECT_EQ(connection.server({35, 138, 3, 0, 0, 0, 0, 0, 1, 0}), "event XFIXES.1");
}

} // namespace
