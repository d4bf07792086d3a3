/*
 * Polls the recorder's growing text file by rereading it whole each time, so a line caught half
 * written fails to match and is seen complete on a later pass.
 */
#include "call_record.h"

#include "child_process.h"

#include <algorithm>
#include <sstream>
#include <thread>

std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> recorder_env(const std::string& record)
{
    // The macro must be a string literal, since it is joined to the one before it.
    return {"LD_PRELOAD=" HALVORINDE_CALL_RECORDER_PATH, "HALVORINDE_CALL_RECORD=" + record};
}

std::string reshape_begin(int width, int height)
{
    return "begin reshape(" + std::to_string(width) + ", " + std::to_string(height) + ")";
}

bool await_line_then_frame(const std::string& record, const std::string& line, std::size_t from_line,
                           std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> lines = read_lines(record);
        // Clamped so that a record still shorter than `from_line` (12 lines, from 50) gives an
        // empty search, not an iterator past the end.
        const auto first = lines.begin() + static_cast<long>(std::min(from_line, lines.size()));
        const auto at = std::find(first, lines.end(), line);
        // Searching from `at` keeps a display frame that ended before `line` from counting.
        if (at != lines.end() && std::find(at, lines.end(), "end display") != lines.end()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
