// The table made with xcb-proto's parser holds every request, event and
// error of every file it is made from, and nothing else: the list to match
// is read from the same files with a plain XML parser
// (tests/x11_table/xml_messages.py), at build time.

#include "x11_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

std::set<std::string> table_lines()
{
    std::set<std::string> lines;
    const auto ext = [](const char* extension) { return std::string(extension) + "|"; };
    const auto request_line = [&](const X11Request& request) {
        return "request|" + ext(request.extension) + std::to_string(request.opcode) + "|" + request.name + "|" +
               (request.reply ? "reply" : "none");
    };
    const auto event_line = [&](const X11Code& event) {
        return "event|" + ext(event.extension) + std::to_string(event.number) + "|" + event.name + "|" +
               (event.generic ? "generic" : "plain");
    };
    const auto error_line = [&](const X11Code& error) {
        return "error|" + ext(error.extension) + std::to_string(error.number) + "|" + error.name;
    };
    const auto into = std::inserter(lines, lines.end());
    std::transform(x11_requests().begin(), x11_requests().end(), into, request_line);
    std::transform(x11_events().begin(), x11_events().end(), into, event_line);
    std::transform(x11_errors().begin(), x11_errors().end(), into, error_line);
    return lines;
}

std::string listed(const std::set<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += "  " + line + "\n";
    }
    return text;
}

TEST(X11Table, HoldsEveryMessageOfItsFilesAndNoOther)
{
    std::ifstream file(HALVORINDE_X11_XML_MESSAGES);
    ASSERT_TRUE(file) << "cannot read " << HALVORINDE_X11_XML_MESSAGES;
    std::set<std::string> described;
    for (std::string line; std::getline(file, line);) {
        described.insert(line);
    }
    // The core protocol alone has 120 requests.
    ASSERT_GT(described.size(), 120U);

    const std::set<std::string> table = table_lines();
    std::set<std::string> missing;
    std::set<std::string> extra;
    std::set_difference(described.begin(), described.end(), table.begin(), table.end(),
                        std::inserter(missing, missing.end()));
    std::set_difference(table.begin(), table.end(), described.begin(), described.end(),
                        std::inserter(extra, extra.end()));
    EXPECT_TRUE(missing.empty()) << "described but not in the table:\n" << listed(missing);
    EXPECT_TRUE(extra.empty()) << "in the table but not described:\n" << listed(extra);
    // Two entries alike would hide one missing.
    EXPECT_EQ(table.size(), x11_requests().size() + x11_events().size() + x11_errors().size());
}

} // namespace
