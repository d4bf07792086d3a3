// The names of X11's requests, events and errors, core and of the
// extensions the programs use, for naming the messages on a connection.
#pragma once

#include <string>

// "GetGeometry"; "request 120" for an opcode that is no core request's.
std::string core_request_name(int opcode);

// "GLX.QueryServerString"; "GLX.99" for a minor opcode without a name here.
std::string extension_request_name(const std::string& extension, int minor);

// "Expose", "GenericEvent"; "event 70" for others.
std::string core_event_name(int code);

// "BadWindow"; "error 200" for others.
std::string core_error_name(int code);
