// Runs the program it is linked into on a command line read from stdin, as
// AFL++ feeds each run: the arguments after argv[0], each ended by a NUL
// byte (the last one may go without). Linked with --wrap=main, so the
// program's own main runs unchanged.

#include <string>
#include <unistd.h>
#include <vector>

// NOLINTBEGIN(bugprone-reserved-identifier): the names the linker's --wrap gives.
extern "C" int __real_main(int argc, char** argv);

extern "C" int __wrap_main(int argc, char** argv)
{
    // More than any command line a shell passes, and quick to mutate.
    constexpr size_t max_input = 64 * 1024;
    std::string input;
    char buffer[4096];
    for (ssize_t got = 0; input.size() < max_input && (got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
        input.append(buffer, static_cast<size_t>(got));
    }
    if (input.size() > max_input) {
        input.resize(max_input);
    }
    if (!input.empty() && input.back() != '\0') {
        input.push_back('\0');
    }

    std::vector<char*> args = {argc > 0 ? argv[0] : nullptr};
    for (size_t at = 0; at < input.size(); at = input.find('\0', at) + 1) {
        args.push_back(&input[at]);
    }
    const int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    return __real_main(count, args.data());
}
// NOLINTEND(bugprone-reserved-identifier)
