// X11's messages as xcb-proto describes them, core and of the extensions
// the programs use: made at build time by generate_x11_protocol.py, with
// xcb-proto's own parser.
#pragma once

#include <vector>

// The protocol's own numbers that the framing tells messages apart by.
constexpr int last_core_error = 17;         // BadImplementation; extensions' errors follow
constexpr int generic_event_code = 35;      // GenericEvent, whose length and kind are in its body
constexpr int first_extension_event = 64;   // below it, the core's events
constexpr int first_extension_opcode = 128; // below it, the core's requests

// A field at a fixed place in a reply: its byte offset, width in bytes
// and xcb-proto's name ("border_width").
struct X11Field {
    unsigned offset = 0;
    unsigned width = 0;
    const char* name = "";
};

struct X11Request {
    const char* extension = ""; // as QueryExtension names it; empty for the core
    int opcode = 0;             // the major opcode of a core request, the minor of an extension's
    const char* name = "";
    unsigned length = 0; // in bytes, where it is fixed; 0 where it varies
    bool reply = false;
    unsigned reply_length = 0;          // in bytes, where it is fixed; 0 where it varies or there is none
    std::vector<X11Field> reply_fields; // those before the first whose place varies
};

// An event or an error: its number (an extension's from its first event
// or error code; a generic event's in the GenericEvent's body).
struct X11Code {
    const char* extension = "";
    int number = 0;
    const char* name = "";
    bool generic = false;
};

const std::vector<X11Request>& x11_requests();
const std::vector<X11Code>& x11_events();
const std::vector<X11Code>& x11_errors();
