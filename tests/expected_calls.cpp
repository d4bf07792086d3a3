/*
 * Reads the table of expected calls afresh for each request, keeps the lines whose first word is
 * the wanted step, and fills in their placeholders from the caller's map.
 */
#include "expected_calls.h"

#include "child_process.h"

#include <sstream>
#include <stdexcept>

namespace {

// `call` with each <name> in it replaced by its value.
std::string filled_in(const std::string& call, const std::map<std::string, std::string>& values)
{
    std::string out;
    std::size_t from = 0;
    // The search runs over `call`, not `out`, so a value that itself holds a '<' is not expanded
    // again. With x = 7, "f(<x>)" gives "f(7", then `from` is 5 and the tail ")" follows after the
    // loop.
    for (auto open = call.find('<'); open != std::string::npos; open = call.find('<', from)) {
        const auto close = call.find('>', open);
        const auto value = values.find(call.substr(open + 1, close - open - 1));
        if (close == std::string::npos || value == values.end()) {
            throw std::runtime_error("expected calls: no value for " + call.substr(open) + " in " + call);
        }
        out += call.substr(from, open - from) + value->second;
        from = close + 1;
    }
    return out + call.substr(from);
}

} // namespace

std::vector<std::string> expected_calls(const std::string& step, const std::map<std::string, std::string>& values)
{
    std::vector<std::string> calls;
    std::istringstream table(read_file(HALVORINDE_EXPECTED_CALLS_PATH));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string line_step;
        std::string call;
        // Comments and blank lines name no step.
        if (!(fields >> line_step) || line_step != step || !std::getline(fields >> std::ws, call)) {
            // A line with a step but no call after it is skipped too.
            continue;
        }
        calls.push_back(filled_in(call, values));
    }
    if (calls.empty()) {
        throw std::runtime_error("expected calls: no step " + step + " in " HALVORINDE_EXPECTED_CALLS_PATH);
    }
    return calls;
}
