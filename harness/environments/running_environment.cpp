/*
 * Ends an environment's processes in one fixed order, which destruction and move assignment both
 * get from stop(), and builds the plain Xvfb environment.
 */
#include "running_environment.h"

#include <utility>

RunningEnvironment& RunningEnvironment::operator=(RunningEnvironment&& other) noexcept
{
    if (this != &other) {
        // Must precede the moves: assigning over `servers` first would end the old servers while
        // their helpers still ran.
        stop();
        display = std::move(other.display);
        x_display = std::move(other.x_display);
        client_env = std::move(other.client_env);
        servers = std::move(other.servers);
        helpers = std::move(other.helpers);
        forward_log = std::move(other.forward_log);
        close_command = std::move(other.close_command);
    }
    return *this;
}

RunningEnvironment::~RunningEnvironment()
{
    stop();
}

void RunningEnvironment::stop()
{
    // Popped singly because std::vector leaves the order in which clear() destroys elements
    // unspecified; emptied vectors make a second call do nothing.
    while (!helpers.empty()) {
        helpers.pop_back();
    }
    while (!servers.empty()) {
        servers.pop_back();
    }
}

void RunningEnvironment::show_on(const std::string& x_display_name)
{
    display = x_display_name;
    x_display = x_display_name;
}

RunningEnvironment on_xvfb(std::vector<std::string> client_env)
{
    RunningEnvironment env;
    env.servers.push_back(start_xvfb(screen_width, screen_height));
    env.show_on(env.servers.back().display);
    env.client_env = std::move(client_env);
    return env;
}
