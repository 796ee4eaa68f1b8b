#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace App {

// Closes a descriptor when the scope ends unless it was closed already.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;

    int Get() const { return m_Fd; }
    bool Close();
    // Hands the descriptor over, no longer closed here.
    int Release();

private:
    int m_Fd;
};

// A name for a temporary file that no other writer picks, also on another
// machine sharing the folder: ".rux-tmp-HOST-PID-RANDOM-COUNTER".
std::string TemporaryFileName();

// Replaces the file at path with bytes so that readers, and a crash, see the
// old file or the new one and never a part: the bytes go to a dot-named
// temporary file beside it, are flushed to disk, then renamed over it. On
// failure the temporary file is removed (only one this call created) and the
// reason returned. written, when given, receives the status of the file
// written. makeName gives the temporary file's name (TemporaryFileName when
// empty); a name another writer holds is passed over for the next one.
std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes,
                                                 struct stat* written = nullptr,
                                                 std::function<std::string()> const& makeName = {});

} // namespace App
