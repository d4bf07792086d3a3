// The names of X11's requests, events and errors, core and of the
// extensions the programs use, for naming the messages on a connection;
// from the table made of xcb-proto's descriptions (x11_protocol.h).
#pragma once

#include "x11_protocol.h"

#include <string>

// "GetGeometry"; "request 120" for an opcode that is no core request's.
std::string core_request_name(int opcode);

// "GLX.QueryServerString"; "GLX.99" for a minor opcode without a name here.
std::string extension_request_name(const std::string& extension, int minor);

// "Expose", "GenericEvent"; "event 70" for others.
std::string core_event_name(int code);

// "BadWindow"; "error 200" for others.
std::string core_error_name(int code);

// "XFIXES.SelectionNotify", by the event's offset from the extension's
// first event code and, for XKEYBOARD, whose events share one code, its
// second byte; "XFIXES.7" for an offset without a name here.
std::string extension_event_name(const std::string& extension, int offset, int second_byte);

// "XInputExtension.RawMotion", by a GenericEvent's event type;
// "XInputExtension.99" for others.
std::string generic_event_name(const std::string& extension, int event_type);

// "GLX.BadContext", "XInputExtension.Device" (xcb-proto's names), by the
// error's offset from the extension's first error code; "GLX.99" for others.
std::string extension_error_name(const std::string& extension, int offset);

// The table's entry for a request (an empty extension for the core's);
// null where it has none.
const X11Request* find_request(const std::string& extension, int opcode);

// The field of `request`'s reply at byte `offset`, where the table has one
// at a fixed place; null otherwise.
const X11Field* find_reply_field(const X11Request& request, unsigned offset);
