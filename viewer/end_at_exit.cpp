#include "end_at_exit.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#ifdef HALVORINDE_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

void end_now(int status, void* /*unused*/)
{
    // What the process wrote to a stream and the C library still buffers
    // (a preloaded library's printf to a pipe or a file) goes out as exit
    // would write it; std::cout, synced with stdio, has no buffer of its own.
    std::fflush(nullptr);
#ifdef HALVORINDE_SANITIZED
    // The leak check runs at exit too, after this handler: keep it.
    __lsan_do_leak_check();
#endif
    _exit(status);
}

} // namespace

void end_at_exit_without_glut_cleanup()
{
    // on_exit, unlike atexit, hands the handler the status exit was given.
    on_exit(end_now, nullptr);
}
