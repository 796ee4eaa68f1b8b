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
// machine sharing the folder: ".rux-tmp-HOST_MACHINE-PID-RANDOM-COUNTER",
// or ".rux-tmp-HOST-PID-RANDOM-COUNTER" on a machine whose MACHINE is not
// known (ThisMachineInTemporaryNames).
std::string TemporaryFileName();

// Who wrote a temporary file, by its name: the HOST, MACHINE and PID of a
// name of exactly one of the forms TemporaryFileName gives (RANDOM 16 hex
// digits); none for any other name. A name of the form without MACHINE
// (which older writers of this game gave too) has an empty machine.
struct TemporaryFileWriter {
    std::string host;
    std::string machine;
    pid_t pid = 0;
};
std::optional<TemporaryFileWriter> WriterOfTemporaryFile(std::string_view name);

// This machine's HOST in temporary files' names.
std::string const& ThisHostInTemporaryNames();

// This machine's MACHINE in temporary files' names, which tells apart two
// machines of one host name (a default such as "debian") sharing a folder:
// MachineInTemporaryNames of /etc/machine-id and the boot's id.
std::string const& ThisMachineInTemporaryNames();

// MACHINE from the texts of the machine's id and the boot's id: 12 hex
// digits drawn from the machine's id (32 hex digits and a newline, as
// systemd writes it), or from the boot's (a UUID) where the machine has none
// (a container, say), which a restart changes; empty where neither is
// readable. The id itself is not shown (a cloud folder is shared with a
// provider): the digits are a hash of it under a key of this game's own.
std::string MachineInTemporaryNames(std::string_view machineId, std::string_view bootId);

// Takes an open file description lock on the whole file (F_RDLCK or
// F_WRLCK), without waiting: 0, or the errno of the failure (EAGAIN or
// EACCES: another holds a lock that conflicts). The kernel drops it when the
// description closes, also when its process dies (kill -9 too).
int TryLockWholeFile(int fd, short type);

// Replaces the file at path with bytes so that readers, and a crash, see the
// old file or the new one and never a part: the bytes go to a dot-named
// temporary file beside it, are flushed to disk, then renamed over it. The
// writer holds a write lock on its temporary file from before its first byte
// until the rename, so that a cleanup going by the lock (that of an older
// build of this game) can tell a writer that died (the kernel dropped its
// lock) from one still at work; a fresh name that a cleanup took first (it
// holds the lock) or removed before the writer locked it is given up for
// the next name, never written to or renamed. On
// failure the temporary file is removed (only one this call created) and the
// reason returned. written, when given, receives the status of the file
// written. makeName gives the temporary file's name (TemporaryFileName when
// empty); a name another writer holds is passed over for the next one.
std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes,
                                                 struct stat* written = nullptr,
                                                 std::function<std::string()> const& makeName = {});

} // namespace App
