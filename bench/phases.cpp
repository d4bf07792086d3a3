#include "phases.h"

#include <fstream>
#include <map>
#include <stdexcept>

const std::vector<std::string>& phase_names()
{
    static const std::vector<std::string> names = {"start", "setup", "map", "end"};
    return names;
}

std::vector<double> phases_ms(const std::string& stamps_path, std::chrono::steady_clock::time_point exec,
                              std::chrono::steady_clock::time_point reaped)
{
    // The first stamp of each name: a later XOpenDisplay or MapNotify is no boundary.
    std::map<std::string, long long> first;
    std::ifstream in(stamps_path);
    std::string name;
    long long ns = 0;
    while (in >> name >> ns) {
        first.emplace(name, ns);
    }
    std::vector<long long> bounds = {
        std::chrono::duration_cast<std::chrono::nanoseconds>(exec.time_since_epoch()).count()};
    for (const char* stamp : {"display", "window", "mapped"}) {
        const auto found = first.find(stamp);
        if (found == first.end()) {
            throw std::runtime_error(std::string("the probe wrote no \"") + stamp + "\" stamp into " + stamps_path);
        }
        bounds.push_back(found->second);
    }
    bounds.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(reaped.time_since_epoch()).count());
    std::vector<double> phases;
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        if (bounds[i] < bounds[i - 1]) {
            throw std::runtime_error("the probe's stamps in " + stamps_path + " are out of order");
        }
        phases.push_back(static_cast<double>(bounds[i] - bounds[i - 1]) / 1e6);
    }
    return phases;
}
