// How a run on a broken server ended, in the classes the wire campaign
// counts, and whether it is one of the library faults already known.
#pragma once

#include "x11_proxy.h"

#include <optional>
#include <string>

enum class Outcome { success, failure_with_message, other_status, signal, hang, sanitizer };

// "0", "1 with a message", ...
std::string outcome_name(Outcome outcome);

// The class of a run from its wait status (none: it was still running at
// the deadline) and what it wrote to stderr.
Outcome classify_run(const std::optional<int>& status, const std::string& stderr_text);

// The library whose frames a stack stops in, from a sanitizer's report or
// a gdb backtrace: the first frame outside the sanitizer's runtime, the C
// library and the dynamic loader ("libxcb.so.1"), or the program's name.
std::string stopping_library(const std::string& stack);

// The known library fault a crash, hang or report is, in words; empty for
// a new one. `stack` is the sanitizer's report or gdb's backtrace.
std::string known_fault(const MessageBreak& breakage, const std::string& field, Outcome outcome,
                        const std::string& stderr_text, const std::string& stack, const std::string& library);
