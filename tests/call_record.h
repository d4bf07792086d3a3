// Reading what the call recorder (tests/recorder) wrote.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

std::vector<std::string> read_lines(const std::string& path);

// The environment that preloads the recorder and sends its record to `record`.
std::vector<std::string> recorder_env(const std::string& record);

// The line that opens a reshape frame for this size.
std::string reshape_begin(int width, int height);

// Waits up to `timeout` until the record holds `line`, at or after line
// `from_line`, followed by a complete display frame.
bool await_line_then_frame(const std::string& record, const std::string& line, std::size_t from_line,
                           std::chrono::seconds timeout);
