/*
 * Makes a uniquely named folder and deletes it with its contents when the owning object goes; an
 * empty path means that nothing is owned.
 */
#include "temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

TempDir::TempDir(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the X's within the string itself, so `templ` holds the real name
    // afterwards.
    if (mkdtemp(templ.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory: " + std::string(std::strerror(errno)));
    }
    path_ = std::move(templ);
}

// The exchange leaves the source's path empty, so its destructor does not delete the folder that
// was handed on.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept
{
    // Without this test, a move to itself would delete its own folder.
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempDir::~TempDir()
{
    remove();
}

void TempDir::remove() noexcept
{
    if (!path_.empty()) {
        std::error_code ignored; // a folder that cannot be removed is left, not a reason to fail
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
}
