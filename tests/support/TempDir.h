#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& Path() const { return m_Path; }
    std::string File(std::string const& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

} // namespace TestSupport
