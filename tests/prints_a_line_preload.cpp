// Preloaded into a program: prints one line to stdout as the program
// starts and leaves it in the C library's buffer, as a library that
// reports through printf does. On a pipe or a file stdout is fully
// buffered, so the line reaches it only if the process's end flushes.
#include <cstdio>

namespace {

__attribute__((constructor)) void print_a_line()
{
    std::printf("a line from a preloaded library\n");
}

} // namespace
