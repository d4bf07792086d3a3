#include "wire_outcome.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <sstream>
#include <sys/wait.h>

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The C library's own sources, as its debug information names them.
bool in_c_library_source(const std::string& line)
{
    const std::array<const char*, 12> folders = {"sysdeps/", "nptl/",   "posix/",  "stdlib/", "assert/", "signal/",
                                                 "libio/",   "malloc/", "string/", "elf/",    "misc/",   "io/"};
    return std::any_of(folders.begin(), folders.end(), [&](const char* folder) {
        return has(line, std::string(" at ./") + folder) || has(line, std::string(" at ../") + folder);
    });
}

bool runtime_library(const std::string& library)
{
    const std::array<const char*, 7> runtimes = {"libasan",   "libubsan", "libc.so", "ld-linux",
                                                 "libstdc++", "libgcc_s", "[vdso]"};
    return std::any_of(runtimes.begin(), runtimes.end(), [&](const char* runtime) { return has(library, runtime); });
}

// The file a stack frame is in. Sanitizer frames read
// "#3 0x7f.. in func (/lib/x86_64-linux-gnu/libxcb.so.1+0x1234)" or
// "#3 0x7f.. in func /src/file.c:12"; gdb's "#3 0x7f.. in func () from
// /lib/x86_64-linux-gnu/libxcb.so.1" or "#3 func (args) at file.c:12".
std::string frame_file(const std::string& line)
{
    std::string path;
    const auto offset = line.rfind("+0x");
    const auto open = line.rfind('(', offset);
    if (offset != std::string::npos && open != std::string::npos) {
        path = line.substr(open + 1, offset - open - 1);
    } else if (const auto from = line.find(" from "); from != std::string::npos) {
        path = line.substr(from + 6);
    } else if (const auto at = line.rfind(" at "); at != std::string::npos) {
        path = line.substr(at + 4);
    } else if (const auto space = line.rfind(' '); space != std::string::npos) {
        path = line.substr(space + 1);
    }
    if (const auto colon = path.find(':'); colon != std::string::npos) {
        path.resize(colon);
    }
    return path.substr(path.rfind('/') + 1);
}

} // namespace

std::string outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::success:
        return "0";
    case Outcome::failure_with_message:
        return "1 with a message";
    case Outcome::other_status:
        return "other status";
    case Outcome::signal:
        return "signal";
    case Outcome::hang:
        return "hang";
    case Outcome::sanitizer:
        return "sanitizer report";
    }
    return "?";
}

Outcome classify_run(const std::optional<int>& status, const std::string& stderr_text)
{
    // The sanitizers end the process with status 1 after their report.
    if (has(stderr_text, "ERROR: AddressSanitizer") || has(stderr_text, "AddressSanitizer:DEADLYSIGNAL") ||
        has(stderr_text, "runtime error:") || has(stderr_text, "ERROR: LeakSanitizer")) {
        return Outcome::sanitizer;
    }
    if (!status) {
        return Outcome::hang;
    }
    if (WIFSIGNALED(*status)) {
        return Outcome::signal;
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        return Outcome::success;
    }
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 1 && !stderr_text.empty()) {
        return Outcome::failure_with_message;
    }
    return Outcome::other_status;
}

std::string stopping_library(const std::string& stack)
{
    std::istringstream lines(stack);
    std::string line;
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '#') {
            continue;
        }
        std::string where = frame_file(line);
        if (where.empty() || has(line, "sanitizer") || has(line, "interceptor") || runtime_library(where) ||
            in_c_library_source(line)) {
            continue;
        }
        return where;
    }
    return "unknown";
}

std::string known_fault(const MessageBreak& breakage, const std::string& field, Outcome outcome,
                        const std::string& stderr_text, const std::string& stack, const std::string& library)
{
    const bool crash = outcome == Outcome::signal || outcome == Outcome::sanitizer;
    const std::string& message = breakage.message;
    if (crash && has(stderr_text, "xcb_io.c")) {
        return "Xlib's deliberate abort on a sequence or reply it cannot place (xcb_io.c)";
    }
    if ((crash || outcome == Outcome::hang) &&
        (has(stderr_text, "hard rss limit") || has(stderr_text, "allocation-size-too-big") ||
         has(stderr_text, "out of memory") || has(stderr_text, "malloc limit") || has(field, "num-")) &&
        (has(message, "GLX.GetFBConfigs") || has(message, "GLX.GetVisualConfigs"))) {
        return "Mesa sizes its config list by the server's count (unbounded allocation, until the memory limit)";
    }
    if (crash && has(message, "QueryExtension(MIT-SHM)")) {
        return "Mesa dereferences a missing QueryExtension(MIT-SHM) reply";
    }
    if (crash && has(message, "GLX.QueryServerString")) {
        return "Mesa copies a GLX server string by the server's length (over-read)";
    }
    if (crash && message == "reply GetGeometry" && (field == "width" || field == "height")) {
        return "Mesa's software path reads past its image in XPutImage after a huge GetGeometry";
    }
    if (crash &&
        (has(stderr_text, "FPE") || has(stderr_text, "division by zero") ||
         (outcome == Outcome::signal && has(library, "dri"))) &&
        message == "setup" && has(field, "bits-per-pixel")) {
        return "a bits_per_pixel of 0 in the setup reply: SIGFPE in Mesa's software path";
    }
    if (outcome == Outcome::hang && message == "setup" && field == "max-request-length") {
        return "a max_request_len below a request's size: libxcb locks itself";
    }
    // A length raised, or a message turned into a reply or a GenericEvent,
    // which bring a length of their own.
    const bool longer = breakage.how == Breakage::set_field && message != "setup" &&
                        ((breakage.at <= 7 && breakage.at + static_cast<std::size_t>(breakage.width) > 4) ||
                         (breakage.at == 0 && ((breakage.value & 0x7fU) == 1 || (breakage.value & 0x7fU) == 35)));
    if (outcome == Outcome::hang && (breakage.how == Breakage::hold_at || longer)) {
        return "a reply shorter than its length: libxcb waits for the rest, by design";
    }
    // A reply turned into another message or given another sequence, an
    // extension moved to another opcode, an event that no longer names the
    // window: the reply or event the client waits for never comes.
    const bool waits_in_xlib = has(stack, "xcb_wait_for_reply") || has(stack, "_XReply") || has(stack, "XIfEvent") ||
                               has(stack, "XNextEvent") || has(stack, "_XReadEvents");
    const bool awaited_message_gone =
        breakage.how == Breakage::set_field &&
        (breakage.at < 4 || has(message, "event ") || (has(message, "QueryExtension") && breakage.at < 10));
    if (outcome == Outcome::hang && waits_in_xlib && awaited_message_gone) {
        return "the reply or event the client waits for, as changed, never comes: Xlib waits, by design";
    }
    return {};
}
