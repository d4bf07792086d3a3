/*
 * Points the process's environment at fresh folders and records what each variable held, so that
 * the destructor can put it back.
 */
#include "private_home.h"

#include "child_process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

PrivateHome::PrivateHome() : dir_("halvorinde-home-")
{
    const std::string& dir = dir_.path();
    std::vector<std::string> entries = private_user_dirs(dir);
    entries.push_back("HOME=" + dir + "/home");
    // Open to this user alone, as a runtime folder must be.
    entries.push_back("XDG_RUNTIME_DIR=" + make_private_dir(dir + "/runtime"));
    for (const std::string& entry : entries) {
        const std::string name = entry.substr(0, entry.find('='));
        // Split at the first '=', so a value may contain more of them.
        const std::string value = entry.substr(entry.find('=') + 1);
        // The runtime folder exists by now, which is no error here.
        std::filesystem::create_directory(value);
        const char* before = std::getenv(name.c_str());
        // Copied before setenv, which may invalidate the pointer getenv gave.
        replaced_.emplace_back(name, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
        if (setenv(name.c_str(), value.c_str(), 1) != 0) {
            throw std::runtime_error("cannot set " + name + ": " + std::strerror(errno));
        }
    }
}

PrivateHome::~PrivateHome()
{
    // Runs before dir_ is destroyed, so the variables no longer name the folders when those go.
    for (const auto& [name, before] : replaced_) {
        if (before.has_value()) {
            setenv(name.c_str(), before->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}
