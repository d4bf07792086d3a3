// A pipe that a child writes its stdout into, as a shell pipeline gives it.
#pragma once

#include <chrono>
#include <string>

class OutputPipe {
public:
    // Throws std::runtime_error when the pipe cannot be made.
    OutputPipe();
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;
    OutputPipe(OutputPipe&&) = delete;
    OutputPipe& operator=(OutputPipe&&) = delete;

    // The end to hand to the child as its stdout (spawn's stdout_fd).
    int write_end() const { return write_fd; }

    // Closes this process's write end and reads what the children wrote
    // until every write end is closed or `timeout` passes.
    std::string read_to_end(std::chrono::milliseconds timeout);

private:
    int read_fd = -1;
    int write_fd = -1;
};
