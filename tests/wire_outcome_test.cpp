// The wire campaign's sorting of a run: its class, the library its stack
// stops in, and the known fault it is. The reports are cut from real ones
// (AddressSanitizer's and gdb's, on Debian 12) to the lines the sorting reads.
#include "wire_outcome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// ASan: llvmpipe's thread stores past the colour buffer (GetGeometry 32767).
const char* const llvmpipe_write =
    R"(==44==ERROR: AddressSanitizer: SEGV on unknown address 0x609000010a00 (pc 0x7f83bf4d2cb6 T11)
==44==The signal is caused by a WRITE memory access.
    #0 0x7f83bf4d2cb6  (/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so+0x6d2cb6)
    #1 0x7f83bef0bf96  (/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so+0x10bf96)
    #2 0x7f83c34a7914 in start_thread nptl/pthread_create.c:442
)";

// gdb: the same store in a plain run, in code llvmpipe generated.
const char* const llvmpipe_write_gdb = R"(Thread 12 "llvmpipe-3" received signal SIGSEGV, Segmentation fault.
#0  0x00007fffd81c20e1 in ?? ()
#1  0x00007ffff59f5c3a in ?? () from /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
#2  0x00007ffff7c8e044 in start_thread (arg=<optimized out>) at ./nptl/pthread_create.c:442
)";

// ASan: libX11 copies past the image Mesa's GLX hands XPutImage (65535 x 65535).
const char* const put_image_read = R"(==44==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x609000000041
READ of size 262116 at 0x609000000041 thread T0
    #0 0x7f768c64814a in __interceptor_memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827
    #1 0x7f768c0f6cb0  (/lib/x86_64-linux-gnu/libX11.so.6+0x38cb0)
    #2 0x7f768c0f7212 in XPutImage (/lib/x86_64-linux-gnu/libX11.so.6+0x39212)
    #3 0x7f768ad3122a  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x2f22a)
    #4 0x7f76874ab685  (/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so+0xab685)
)";

// ASan: a NULL reply read in Mesa's MIT-SHM check.
const char* const glx_null_read =
    R"(==44==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000009 (pc 0x7f149e5b0f64 T0)
==44==The signal is caused by a READ memory access.
    #0 0x7f149e5b0f64  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x2ef64)
    #1 0x7f14a051069b in fgPlatformInitialize (/lib/x86_64-linux-gnu/libglut.so.3.12+0x2c69b)
)";

// ASan: a NULL read in libxcb, a fault no label names.
const char* const xcb_null_read =
    R"(==44==ERROR: AddressSanitizer: SEGV on unknown address 0x000000000000 (pc 0x7f149e5b0f64 T0)
==44==The signal is caused by a READ memory access.
    #0 0x7f149e5b0f64  (/lib/x86_64-linux-gnu/libxcb.so.1+0x1f64)
    #1 0x7f149e5b6e41  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x34e41)
)";

// ASan: Mesa copies a server string past its buffer.
const char* const glx_string_read = R"(==44==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x603000000c90
READ of size 604 at 0x603000000c90 thread T0
    #0 0x7fb2f8c4814a in __interceptor_memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827
    #1 0x7fb2f73a8fed  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x36fed)
)";

// ASan's RSS limit, which it reports without "ERROR:" and ends with 1.
const char* const rss_limit = "==44==AddressSanitizer: hard rss limit exhausted (2048Mb vs 2123Mb)\n";

// gdb: Xlib's abort on the reply data a GLX reply's parser left.
const char* const extra_reply_data = R"([xcb] Extra reply data still left in queue
HalvorindeProbe: ../../src/xcb_io.c:673: _XReply: Assertion `!xcb_xlib_extra_reply_data_left' failed.
Thread 1 "HalvorindeProbe" received signal SIGABRT, Aborted.
#0  __pthread_kill_implementation (threadid=<optimized out>, signo=signo@entry=6) at ./nptl/pthread_kill.c:44
#6  0x00007ffff6b02b7c in _XReply () from /lib/x86_64-linux-gnu/libX11.so.6
#7  0x00007ffff5fb67be in ?? () from /lib/x86_64-linux-gnu/libGLX_mesa.so.0
)";

// gdb: Xlib's abort on a read past the reply a GLX reply's parser asked for.
const char* const too_much_data = R"([xcb] Too much data requested from _XRead
Halvorinde: ../../src/xcb_io.c:833: _XRead: Assertion `!xcb_xlib_too_much_data_requested' failed.
Thread 1 "Halvorinde" received signal SIGABRT, Aborted.
#6  0x00007ffff6b02c1e in _XRead () from /lib/x86_64-linux-gnu/libX11.so.6
#7  0x00007ffff5fb67be in ?? () from /lib/x86_64-linux-gnu/libGLX_mesa.so.0
)";

// gdb: Xlib's abort on a sequence number it cannot place.
const char* const sequence_lost = R"([xcb] Unknown sequence number while processing queue
HalvorindeProbe: ../../src/xcb_io.c:278: poll_for_event: Assertion `!xcb_xlib_threads_sequence_lost' failed.
Thread 1 "HalvorindeProbe" received signal SIGABRT, Aborted.
#6  0x00007ffff6b01d2e in ?? () from /lib/x86_64-linux-gnu/libX11.so.6
)";

// ASan: libglvnd's libGLX reads past a server string it copied: another
// library, and another label, than Mesa's over-read after the same change.
const char* const glvnd_string_read = R"(==44==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000434
READ of size 5 at 0x602000000434 thread T0
    #0 0x7fe27204abbb in __interceptor_strchr ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:708
    #1 0x7fe271e2e84a  (/lib/x86_64-linux-gnu/libGLX.so.0+0x884a)
    #3 0x7fe271e2962f in glXQueryExtensionsString (/lib/x86_64-linux-gnu/libGLX.so.0+0x362f)
)";

// gdb: libxcb's assertion on a reply to a request that has none.
const char* const xcb_unexpected_reply =
    R"(Halvorinde: ../../src/xcb_in.c:757: xcb_request_check: Assertion `!reply' failed.
Thread 1 "Halvorinde" received signal SIGABRT, Aborted.
#6  0x00007ffff767e02d in xcb_request_check () from /lib/x86_64-linux-gnu/libxcb.so.1
#7  0x00007ffff5fa0ff4 in ?? () from /lib/x86_64-linux-gnu/libGLX_mesa.so.0
)";

// gdb: libxcb's assertion on a request it cannot write, another fault.
const char* const xcb_write_vec = R"(glx_client: ../../src/xcb_conn.c:321: write_vec: Assertion `n == 0' failed.
Thread 1 "Halvorinde" received signal SIGABRT, Aborted.
#0  __pthread_kill_implementation (threadid=<optimized out>, signo=signo@entry=6) at ./nptl/pthread_kill.c:44
#5  0x00007ffff7a2d0b2 in ?? () from /lib/x86_64-linux-gnu/libxcb.so.1
#6  0x00007ffff7e20213 in XPutImage () from /lib/x86_64-linux-gnu/libX11.so.6
)";

// gdb: libXext's double free as the display closes.
const char* const xext_double_free = R"gdb(double free or corruption (fasttop)
Thread 1 "Halvorinde" received signal SIGABRT, Aborted.
#5  0x00007ffff7a97f8a in malloc_printerr (str=0x7ffff7ba00f0 "double free or corruption (fasttop)") at ./malloc/malloc.c:5662
#8  0x00007ffff7fa8f1c in XextRemoveDisplay () from /lib/x86_64-linux-gnu/libXext.so.6
#10 0x00007ffff7e6cbb2 in XCloseDisplay () from /lib/x86_64-linux-gnu/libX11.so.6
)gdb";

// ASan: Mesa divides by a bits-per-pixel of 0.
const char* const glx_fpe =
    R"(==44==ERROR: AddressSanitizer: FPE on unknown address 0x7fca38fb11b6 (pc 0x7fca38fb11b6 T0)
    #0 0x7fca38fb11b6  (/lib/x86_64-linux-gnu/libGLX_mesa.so.0+0x2f1b6)
    #1 0x7fca356ab712  (/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so+0xab712)
)";

// gdb, attached to a hang: libxcb waits on its own lock.
const char* const xcb_lock_wait =
    R"(#0  futex_wait (private=0, expected=2, futex_word=0x62a0000053d0) at ../sysdeps/nptl/futex-internal.h:146
#3  ___pthread_mutex_lock (mutex=0x62a0000053d0) at ./nptl/pthread_mutex_lock.c:93
#4  0x00007f4e150ad1e8 in xcb_prefetch_maximum_request_length () from /lib/x86_64-linux-gnu/libxcb.so.1
#5  0x00007f4e150ad285 in xcb_get_maximum_request_length () from /lib/x86_64-linux-gnu/libxcb.so.1
#13 0x00007f4e13cf22ea in XOpenDisplay () from /lib/x86_64-linux-gnu/libX11.so.6
)";

// gdb, attached to a hang: Xlib waits for a reply.
const char* const xlib_reply_wait =
    R"(#0  0x00007ffff7d18fff in __GI___poll (fds=0x7ffd2d5f5f38, nfds=1, timeout=-1) at ../sysdeps/unix/sysv/linux/poll.c:29
#1  0x00007ffff7a4f9a2 in ?? () from /lib/x86_64-linux-gnu/libxcb.so.1
#3  0x00007ffff7a52b7c in xcb_wait_for_reply () from /lib/x86_64-linux-gnu/libxcb.so.1
#4  0x00007ffff6b02b7c in _XReply () from /lib/x86_64-linux-gnu/libX11.so.6
)";

// Builds the break that overwrites `width` bytes at byte offset `at` of the named message. The
// field's name isn't part of the break: each case states it again in `Case::field`, and nothing
// here checks that the two agree, so change offset and name together.
MessageBreak set_field(const std::string& message, std::size_t at, int width, std::uint32_t value)
{
    // The members are filled by position. The second is fixed at 1; a case that needs another
    // number there, as ReplyHeldBack does with 2, has to spell out its MessageBreak. The value
    // isn't checked against the width, so keep it in range: 136 fits the one byte at offset 9, 256
    // would not.
    return {message, 1, Breakage::set_field, at, width, value};
}

// Builds the break that puts an error in the place of the named reply. The code matters to the
// label: for GetGeometry, 11 must be labelled as a known fault and 8 must not, though both cases
// carry the same report.
MessageBreak error_instead(const std::string& message, std::uint32_t code)
{
    // An error has no field to overwrite, so offset 0 and width 1 only fill their places, as they
    // do in the close_at and hold_at cases below. The code travels in the last member, where
    // set_field keeps its value.
    return {message, 1, Breakage::error_instead, 0, 1, code};
}

// One run as the sorting sees it, with the label it must get. The cases are written by position
// and four members are plain C strings, so swapping, say, `report` and `known` still compiles and
// only shows as a failing test. Pointers are enough here because they point to literals and to the
// constants above, which live as long as the program.
struct Case {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores; GoogleTest stops the whole binary otherwise.
    const char* name = "";
    MessageBreak breakage;
    // The name of the overwritten field, or a byte range such as "bytes 10-11". It stays empty for
    // breaks that overwrite no field: close_at, hold_at and error_instead.
    const char* field = "";
    // Stated by hand rather than worked out with classify_run, so a mistake in that function fails
    // its own test below and leaves these cases alone.
    Outcome outcome{};
    const char* report = ""; // stderr and stack alike, as for a sanitizer's report
    const char* known = "";  // a part of the label; empty for a new fault
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as the raw bytes of the struct, pointers included,
// instead of by its name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class KnownFaultLabel : public testing::TestWithParam<Case> {};

// Runs known_fault on one row of the table. The library comes from stopping_library on the same
// report and not from the table, so an error in reading the stack can show up here as a wrong
// label too.
TEST_P(KnownFaultLabel, NamesOnlyItsFault)
{
    const Case& c = GetParam();
    const std::string report = c.report;
    // The report is passed twice, once as the run's stderr and once as its stack. These cases
    // therefore cannot tell which of the two a rule searches.
    const std::string label = known_fault(c.breakage, c.field, c.outcome, report, report, stopping_library(report));
    // A new fault needs its own branch: searching for an empty string succeeds at position 0 in
    // any label, so the check in the other branch would pass even for a fault that was wrongly
    // labelled.
    if (std::string(c.known).empty()) {
        EXPECT_EQ(label, "") << "a new fault";
    } else {
        // Only a part of the label is compared, so its wording may change around that part. The
        // part must still be particular enough to tell one label from another.
        EXPECT_NE(label.find(c.known), std::string::npos) << "labelled: \"" << label << "\"";
    }
}

// Shared by known and new faults alike: the same break must be labelled when llvmpipe writes or
// XPutImage over-reads, and must stay unlabelled when Mesa's GLX reads NULL or libxcb asserts. The
// message alone thus never settles the label.
const MessageBreak wide_window = set_field("reply GetGeometry", 16, 2, 32767);
// 2147483647 is the largest signed 32-bit number. Hitting the memory limit after it is the known
// fault, while a NULL read in libxcb after the same count is new.
const MessageBreak fb_count = set_field("reply GLX.GetFBConfigs", 8, 4, 2147483647);
// The counterpart to fb_count: the same reply, but here the memory limit counts as new, because
// the known label for that limit belongs to the counts. What is known after this break is the
// reply data left over in Xlib's queue.
const MessageBreak no_properties = set_field("reply GLX.GetFBConfigs", 12, 2, 0);
// Only the division error is the known result of a zero here; a segmentation fault in the same
// library, libGLX_mesa, must come out as new.
const MessageBreak no_bits = set_field("setup", 93, 1, 0);
// X counts request lengths in units of four bytes, so a maximum of 1 leaves room for a request's
// header and nothing more. The hang on libxcb's lock is known; an assertion in libxcb after the
// same break is new.
const MessageBreak one_word_requests = set_field("setup", 26, 2, 1);

// Most known faults are paired with a near miss that differs in one respect, be it report,
// message, field or error code, and must get no label; a new rule needs both kinds of case. For
// example, glvnd_string_read is known after QueryServerString's length is set to 1, but new after
// the same change to QueryExtensionsString. "bytes 10-11" is the upper half of the four-byte count
// at offset 8: for a little-endian client, 255 there makes the count at least 255 * 65536 =
// 16711680, so it shares the label of the full count.
INSTANTIATE_TEST_SUITE_P(
    Wire, KnownFaultLabel,
    testing::Values(
        Case{"GetGeometryWriteInLlvmpipe", wide_window, "width", Outcome::sanitizer, llvmpipe_write, "llvmpipe writes"},
        Case{"GetGeometryWriteInLlvmpipeUnderGdb", wide_window, "height", Outcome::signal, llvmpipe_write_gdb,
             "llvmpipe writes"},
        Case{"GetGeometryPutImageOverRead", wide_window, "width", Outcome::sanitizer, put_image_read, "XPutImage"},
        Case{"GetGeometryNullReadInMesaIsNew", wide_window, "width", Outcome::sanitizer, glx_null_read, ""},
        Case{"GetGeometryXcbAssertionIsNew", wide_window, "width", Outcome::signal, xcb_write_vec, ""},
        Case{"GetGeometryBorderIsNew", set_field("reply GetGeometry", 20, 2, 32767), "border-width", Outcome::sanitizer,
             llvmpipe_write, ""},
        Case{"FBConfigsCountAtTheMemoryLimit", fb_count, "num-FB-configs", Outcome::sanitizer, rss_limit,
             "unbounded allocation"},
        Case{"VisualConfigsCountAtTheMemoryLimit", set_field("reply GLX.GetVisualConfigs", 8, 4, 2147483647),
             "num-visuals", Outcome::sanitizer, rss_limit, "unbounded allocation"},
        Case{"FBConfigsCountCrashElsewhereIsNew", fb_count, "num-FB-configs", Outcome::sanitizer, xcb_null_read, ""},
        Case{"PropertiesAtTheMemoryLimitIsNew", no_properties, "num-properties", Outcome::sanitizer, rss_limit, ""},
        Case{"ExtraReplyDataAfterAGlxReply", no_properties, "num-properties", Outcome::signal, extra_reply_data,
             "Mesa's GLX reply parsing"},
        Case{"TooMuchDataAfterAGlxCount", set_field("reply GLX.GetFBConfigs", 8, 4, 1680), "num-FB-configs",
             Outcome::signal, too_much_data, "reads more than the reply holds"},
        Case{"TooMuchDataAfterACoreReplyIsNew", wide_window, "width", Outcome::signal, too_much_data, ""},
        Case{"ExtraReplyDataAfterACoreReplyIsNew", wide_window, "width", Outcome::signal, extra_reply_data, ""},
        Case{"MitShmReplyMissing", MessageBreak{"reply QueryExtension(MIT-SHM)", 1, Breakage::close_at, 0, 1, 0}, "",
             Outcome::sanitizer, glx_null_read, "MIT-SHM"},
        Case{"MitShmReplyMissingCrashInXcbIsNew",
             MessageBreak{"reply QueryExtension(MIT-SHM)", 1, Breakage::close_at, 0, 1, 0}, "", Outcome::sanitizer,
             xcb_null_read, ""},
        Case{"VisualCountUpperBytesAtTheMemoryLimit", set_field("reply GLX.GetVisualConfigs", 10, 2, 255),
             "bytes 10-11", Outcome::sanitizer, rss_limit, "unbounded allocation"},
        Case{"SequenceChanged", set_field("reply GetInputFocus", 2, 2, 0), "sequence", Outcome::signal, sequence_lost,
             "sequence number it cannot place"},
        Case{"ReplyTurnedIntoAnError", set_field("reply GLX.QueryServerString", 0, 1, 0), "type", Outcome::signal,
             sequence_lost, "sequence number it cannot place"},
        Case{"SequenceLostAfterALengthChangeIsNew", set_field("reply GLX.QueryServerString", 4, 4, 1), "length",
             Outcome::signal, sequence_lost, ""},
        Case{"ServerStringOverReadInGlvnd", set_field("reply GLX.QueryServerString", 4, 4, 1), "length",
             Outcome::sanitizer, glvnd_string_read, "libglvnd"},
        Case{"GlvndOverReadAfterAnotherReplyIsNew", set_field("reply GLX.QueryExtensionsString", 4, 4, 1), "length",
             Outcome::sanitizer, glvnd_string_read, ""},
        Case{"MitShmMovedToAnotherOpcode", set_field("reply QueryExtension(MIT-SHM)", 9, 1, 136), "major-opcode",
             Outcome::signal, xcb_unexpected_reply, "libxcb asserts"},
        Case{"MitShmMovedCrashInMesaIsNew", set_field("reply QueryExtension(MIT-SHM)", 9, 1, 136), "major-opcode",
             Outcome::sanitizer, glx_null_read, ""},
        Case{"ServerStringOverRead", set_field("reply GLX.QueryServerString", 4, 4, 0), "length", Outcome::sanitizer,
             glx_string_read, "server string"},
        Case{"BitsPerPixelZero", no_bits, "bits-per-pixel", Outcome::sanitizer, glx_fpe, "bits_per_pixel"},
        Case{"BitsPerPixelZeroSegfaultIsNew", no_bits, "bits-per-pixel", Outcome::sanitizer, glx_null_read, ""},
        Case{"GetGeometrySwallowedError", error_instead("reply GetGeometry", 11), "", Outcome::sanitizer,
             put_image_read, "left unset"},
        Case{"GetGeometryHandledErrorIsNew", error_instead("reply GetGeometry", 8), "", Outcome::sanitizer,
             put_image_read, ""},
        Case{"GenericEventQueryVersionError", error_instead("reply Generic Event Extension.0", 11), "", Outcome::signal,
             xext_double_free, "libXext"},
        Case{"MaxRequestLengthOne", one_word_requests, "max-request-length", Outcome::hang, xcb_lock_wait,
             "libxcb locks itself"},
        Case{"MaxRequestLengthOneCrashIsNew", one_word_requests, "max-request-length", Outcome::signal, xcb_write_vec,
             ""},
        Case{"ReplyHeldBack", MessageBreak{"reply GLX.QueryServerString", 2, Breakage::hold_at, 0, 1, 0}, "",
             Outcome::hang, xlib_reply_wait, "libxcb waits for the rest"},
        Case{"SequenceChangedXlibWaits", set_field("reply GLX.QueryServerString", 2, 2, 7), "sequence", Outcome::hang,
             xlib_reply_wait, "Xlib waits"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Feeds classify_run raw wait statuses as waitpid would deliver them, with the stderr text that
// came with each. Neither is enough alone: exit status 1 leads to three different outcomes below,
// depending on the text.
TEST(WireOutcome, SortsByStatusAndReport)
{
    const int exited_0 = 0;
    // A wait status holds the exit code in its second byte, so exit code 1 is 256 and exit code 2
    // is 512.
    const int exited_1 = 1 << 8;
    const int exited_2 = 2 << 8;
    // The low seven bits of a wait status hold the signal that ended the process, so the bare
    // signal number reads as killed by SIGSEGV, without a core dump.
    const int killed = SIGSEGV;
    EXPECT_EQ(classify_run(exited_0, ""), Outcome::success);
    EXPECT_EQ(classify_run(exited_1, "X connection broken\n"), Outcome::failure_with_message);
    // Exit status 1 counts as an orderly failure only if the program said something; a silent one
    // is set apart.
    EXPECT_EQ(classify_run(exited_1, ""), Outcome::other_status);
    // A message doesn't rescue other exit codes: 2 with text on stderr is still an unexpected
    // status.
    EXPECT_EQ(classify_run(exited_2, "usage\n"), Outcome::other_status);
    EXPECT_EQ(classify_run(killed, ""), Outcome::signal);
    // No status at all means that the run had not ended by itself.
    EXPECT_EQ(classify_run(std::nullopt, ""), Outcome::hang);
    // The sanitizers end with 1 after their reports, the RSS limit's too.
    EXPECT_EQ(classify_run(exited_1, llvmpipe_write), Outcome::sanitizer);
    EXPECT_EQ(classify_run(exited_1, rss_limit), Outcome::sanitizer);
    // UndefinedBehaviorSanitizer's line has neither the "==pid==" prefix nor the word
    // AddressSanitizer, so it must be recognised by its own form. Otherwise, with status 1 and
    // text on stderr, it would pass for a failure with a message.
    EXPECT_EQ(classify_run(exited_1, "viewer.cpp:3:5: runtime error: signed integer overflow\n"), Outcome::sanitizer);
}

// The result is the bare file name, without folder or offset, and both notations must yield it:
// ASan's "(/path/lib.so+0x...)" and gdb's "from /path/lib.so". Frames that name only a source
// file, or nothing, are passed over.
TEST(WireOutcome, StopsAtTheFirstFrameOutsideTheRuntimes)
{
    EXPECT_EQ(stopping_library(llvmpipe_write), "swrast_dri.so");
    EXPECT_EQ(stopping_library(put_image_read), "libX11.so.6");       // past ASan's memcpy
    EXPECT_EQ(stopping_library(extra_reply_data), "libX11.so.6");     // past the C library's abort
    EXPECT_EQ(stopping_library(llvmpipe_write_gdb), "swrast_dri.so"); // past the generated code's frame
    // A report without a stack yields a fixed word rather than an empty string; the rss_limit
    // cases above reach known_fault this way.
    EXPECT_EQ(stopping_library("no frames\n"), "unknown");
}

} // namespace
