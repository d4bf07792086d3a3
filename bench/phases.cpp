#include "phases.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

const std::vector<std::string>& phase_names()
{
    static const std::vector<std::string> names = {"start", "setup", "current", "map", "end"};
    return names;
}

StampedRun read_stamps(const std::string& stamps_path, std::chrono::steady_clock::time_point exec,
                       std::chrono::steady_clock::time_point reaped)
{
    // The first stamp of each name: a later XOpenDisplay or MapNotify is no boundary.
    std::map<std::string, std::string> first;
    std::ifstream in(stamps_path);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            first.emplace(line.substr(0, space), line.substr(space + 1));
        }
    }
    const auto stamp = [&](const char* name) {
        const auto found = first.find(name);
        if (found == first.end()) {
            throw std::runtime_error(std::string("the probe wrote no \"") + name + "\" stamp into " + stamps_path);
        }
        return found->second;
    };
    std::vector<long long> bounds = {
        std::chrono::duration_cast<std::chrono::nanoseconds>(exec.time_since_epoch()).count()};
    const std::vector<const char*> boundaries = {"display", "window", "current"};
    std::transform(boundaries.begin(), boundaries.end(), std::back_inserter(bounds),
                   [&](const char* name) { return std::stoll(stamp(name)); });
    // A program that does not wait for its map has no map phase.
    bounds.push_back(first.count("mapped") != 0 ? std::stoll(first.at("mapped")) : bounds.back());
    bounds.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(reaped.time_since_epoch()).count());
    StampedRun run;
    run.renderer = stamp("renderer");
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        if (bounds[i] < bounds[i - 1]) {
            throw std::runtime_error("the probe's stamps in " + stamps_path + " are out of order");
        }
        run.phases_ms.push_back(static_cast<double>(bounds[i] - bounds[i - 1]) / 1e6);
    }
    return run;
}
