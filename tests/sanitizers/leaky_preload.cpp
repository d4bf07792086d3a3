// Preloaded into a sanitized program: leaks one block as the program
// starts, which LeakSanitizer must report when the program ends.
#include <cstdlib>

namespace {

void* volatile kept = nullptr;

__attribute__((constructor)) void leak_one_block()
{
    kept = std::malloc(4321);
    kept = nullptr;
}

} // namespace
