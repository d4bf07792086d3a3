// A home of this process's own, for it and every program it starts: HOME
// and the XDG folders in a fresh folder, so that nothing reads the user's
// settings or writes their caches, and a HOME that is missing or not
// writable (/nonexistent, as package builds give it) changes nothing.
#pragma once

#include "temp_dir.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class PrivateHome {
public:
    // Makes the folders and points this process's environment at them; to
    // be made before any thread starts. Throws std::runtime_error when the
    // folders cannot be made.
    PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
    // Gives the environment back as it was; the folders go with it.
    ~PrivateHome();

private:
    TempDir dir_;
    // Each variable set, with the value it had before (none: it was unset).
    std::vector<std::pair<std::string, std::optional<std::string>>> replaced_;
};
