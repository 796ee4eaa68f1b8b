#pragma once

#include <sys/stat.h>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Who wrote a temporary file, by its name: the HOST and PID of a name of
// exactly the form TemporaryFileName gives (RANDOM 16 hex digits); none for
// any other name.
struct TemporaryFileWriter {
    std::string host;
    pid_t pid = 0;
};
std::optional<TemporaryFileWriter> WriterOfTemporaryFile(std::string_view name);

// This machine's HOST in temporary files' names.
std::string const& ThisHostInTemporaryNames();

// Takes an open file description lock on the whole file (F_RDLCK or
// F_WRLCK), without waiting: 0, or the errno of the failure (EAGAIN or
// EACCES: another holds a lock that conflicts). The kernel drops it when the
// description closes, also when its process dies (kill -9 too).
int TryLockWholeFile(int fd, short type);

// Replaces the file at path with bytes so that readers, and a crash, see the
// old file or the new one and never a part: the bytes go to a dot-named
// temporary file beside it, are flushed to disk, then renamed over it. The
// writer holds a write lock on its temporary file from before its first byte
// until the rename, so a start that finds the file can tell a writer that
// died (the kernel dropped its lock) from one still at work
// (RemoveLeftTemporaryFiles); a name such a start took first is given up. On
// failure the temporary file is removed (only one this call created) and the
// reason returned. written, when given, receives the status of the file
// written. makeName gives the temporary file's name (TemporaryFileName when
// empty); a name another writer holds is passed over for the next one.
std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes,
                                                 struct stat* written = nullptr,
                                                 std::function<std::string()> const& makeName = {});

} // namespace App
