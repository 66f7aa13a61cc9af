#pragma once
/// @file The tests' scratch folders.

#include <filesystem>
#include <string>

namespace tessavo::test {

/// A fresh folder under the system's temporary folder, removed with its
/// contents (read-only ones included) when the object goes.
class TempDir {
public:
    /// Throws std::runtime_error when no folder can be made.
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tessavo::test
