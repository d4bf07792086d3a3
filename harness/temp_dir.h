// A fresh temporary folder, removed with all it holds by its owner.
#pragma once

#include <string>

class TempDir {
public:
    // A new, empty folder under $TMPDIR (or /tmp) whose name starts with
    // `prefix`. Throws std::runtime_error when it cannot be made.
    explicit TempDir(const std::string& prefix);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    ~TempDir();

    const std::string& path() const { return path_; }

private:
    void remove() noexcept;

    std::string path_;
};
