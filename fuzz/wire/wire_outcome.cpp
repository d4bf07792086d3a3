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
    // gdb's "#0 0x7f.. in ?? ()" for code generated at run time names no file.
    if (path.find('.') == std::string::npos && path.find('/') == std::string::npos) {
        return {};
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
    // ASan's RSS limit reports without "ERROR:".
    if (has(stderr_text, "ERROR: AddressSanitizer") || has(stderr_text, "AddressSanitizer:DEADLYSIGNAL") ||
        has(stderr_text, "AddressSanitizer: hard rss limit exhausted") || has(stderr_text, "runtime error:") ||
        has(stderr_text, "ERROR: LeakSanitizer")) {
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
    // Each label holds only for the change, the kind of end and the library
    // its fault names: another crash after the same change is a new fault.
    const bool crash = outcome == Outcome::signal || outcome == Outcome::sanitizer;
    const bool hang = outcome == Outcome::hang;
    const std::string& message = breakage.message;
    const std::string report = stderr_text + "\n" + stack;
    const bool segv = has(report, "received signal SIGSEGV") || has(report, "AddressSanitizer: SEGV on");
    const bool aborted = has(report, "received signal SIGABRT");
    const bool writes = has(report, "caused by a WRITE memory access") || has(report, "WRITE of size");
    const bool reads = has(report, "caused by a READ memory access") || has(report, "READ of size");
    const bool in_glx = has(library, "libGLX_mesa");
    const bool glx_reply = message.rfind("reply GLX.", 0) == 0;
    const bool size_changed = message == "reply GetGeometry" && (field == "width" || field == "height");
    // A message's sequence number (bytes 2 and 3) changed, or its type
    // (byte 0), which puts what follows out of step with the framing.
    const bool sequence_changed =
        breakage.how == Breakage::set_field && message != "setup" &&
        (breakage.at == 0 || (breakage.at <= 3 && breakage.at + static_cast<std::size_t>(breakage.width) > 2));

    if (crash && aborted && has(stderr_text, "xcb_xlib_extra_reply_data_left") && glx_reply) {
        return "Mesa's GLX reply parsing leaves reply data, and Xlib aborts (xcb_io.c, extra reply data)";
    }
    if (crash && aborted && has(stderr_text, "xcb_xlib_too_much_data_requested") && glx_reply) {
        return "Mesa's GLX reply parsing reads more than the reply holds, by the server's counts, and Xlib aborts "
               "(xcb_io.c, too much data requested)";
    }
    if (crash && aborted && has(stderr_text, "Unknown sequence number") && sequence_changed) {
        return "Xlib's deliberate abort on a sequence number it cannot place (xcb_io.c)";
    }
    const bool memory_limit = has(stderr_text, "hard rss limit exhausted") ||
                              has(stderr_text, "allocation-size-too-big") ||
                              has(stderr_text, "out of memory: allocator") || has(stderr_text, "(malloc-limit)");
    // The config or visual count: bytes 8 to 11, whichever of them changed.
    const bool count_changed = (message == "reply GLX.GetFBConfigs" || message == "reply GLX.GetVisualConfigs") &&
                               breakage.how == Breakage::set_field && breakage.at < 12 &&
                               breakage.at + static_cast<std::size_t>(breakage.width) > 8;
    if (count_changed) {
        if ((crash && memory_limit) || (hang && has(stack, "libGLX_mesa"))) {
            return "Mesa sizes its config list by the server's count (unbounded allocation, until the memory limit)";
        }
    }
    // An extension moved to another's opcode: a request that has no reply
    // gets one, and libxcb asserts instead of failing the connection.
    if (crash && aborted && has(stderr_text, "xcb_request_check: Assertion `!reply'") &&
        message.rfind("reply QueryExtension(", 0) == 0 && breakage.how == Breakage::set_field && breakage.at == 9) {
        return "libxcb asserts on a reply to a request that has none (xcb_request_check)";
    }
    // The reply missing: the connection closed at it, an error in its place,
    // or its type or sequence changed so that it is no longer its reply.
    const bool reply_missing = breakage.how == Breakage::close_at || breakage.how == Breakage::cut_short ||
                               breakage.how == Breakage::error_instead ||
                               (breakage.how == Breakage::set_field && breakage.at < 4);
    if (crash && segv && in_glx && message == "reply QueryExtension(MIT-SHM)" && reply_missing) {
        return "Mesa dereferences a missing QueryExtension(MIT-SHM) reply";
    }
    if (crash && has(stderr_text, "heap-buffer-overflow") && reads && in_glx &&
        message == "reply GLX.QueryServerString") {
        return "Mesa copies a GLX server string by the server's length (over-read)";
    }
    if (crash && has(stderr_text, "heap-buffer-overflow") && reads && has(library, "libGLX.so") &&
        message == "reply GLX.QueryServerString") {
        return "libglvnd's libGLX reads past its copy of a GLX server string (over-read)";
    }
    // llvmpipe's rasteriser threads, in code it generated at run time.
    const bool in_llvmpipe = has(library, "swrast_dri") || has(stack, "\"llvmpipe-");
    if (crash && size_changed && segv && in_llvmpipe && (writes || outcome == Outcome::signal) && !reads) {
        return "llvmpipe writes past its colour buffer after a huge GetGeometry (Mesa, swrast_dri.so)";
    }
    if (crash && size_changed && reads && has(library, "libX11") && has(stack, "XPutImage") &&
        has(stack, "libGLX_mesa")) {
        return "Mesa's GLX puts an image larger than llvmpipe's buffer after a huge GetGeometry (over-read in "
               "XPutImage)";
    }
    // The errors Xlib's _XReply swallows (BadAccess 10, BadAlloc 11): Mesa
    // then reads the size the failed XGetGeometry left unset.
    if (crash && breakage.how == Breakage::error_instead && (breakage.value == 10 || breakage.value == 11) &&
        message == "reply GetGeometry" && (has(library, "swrast_dri") || in_glx || has(stack, "XPutImage"))) {
        return "Mesa's GLX takes the window size a failed GetGeometry left unset (garbage sizes)";
    }
    if (crash && breakage.how == Breakage::error_instead && has(message, "Generic Event Extension") &&
        has(report, "double") && has(stack, "XextRemoveDisplay")) {
        return "libXext frees its display record twice after an error in place of the Generic Event Extension's "
               "QueryVersion";
    }
    if (crash && message == "setup" && field == "bits-per-pixel" &&
        (has(report, "received signal SIGFPE") || has(report, "AddressSanitizer: FPE on") ||
         has(report, "division by zero")) &&
        (in_glx || has(library, "swrast_dri"))) {
        return "a bits_per_pixel of 0 in the setup reply: SIGFPE in Mesa's software path";
    }
    const bool waits_in_xcb = has(stack, "libxcb.so") || has(stack, "xcb_");
    if (hang && message == "setup" && field == "max-request-length" && has(stack, "xcb_get_maximum_request_length")) {
        return "a max_request_len below a request's size: libxcb locks itself";
    }
    // A length raised, or a message turned into a reply or a GenericEvent,
    // which bring a length of their own.
    const bool longer = breakage.how == Breakage::set_field && message != "setup" &&
                        ((breakage.at <= 7 && breakage.at + static_cast<std::size_t>(breakage.width) > 4) ||
                         (breakage.at == 0 && ((breakage.value & 0x7fU) == 1 || (breakage.value & 0x7fU) == 35)));
    if (hang && waits_in_xcb && (breakage.how == Breakage::hold_at || longer)) {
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
    if (hang && waits_in_xlib && awaited_message_gone) {
        return "the reply or event the client waits for, as changed, never comes: Xlib waits, by design";
    }
    return {};
}
