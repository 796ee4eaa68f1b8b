#include "shell/files/LeftTemporaryFiles.h"

#include "shell/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace App {

bool KeepsLocksHere(long fileSystemType)
{
    constexpr unsigned long ZfsMagic = 0x2fc12fc1; // not in the kernel's list of magics
    constexpr std::array<unsigned long, 12> local{EXT4_SUPER_MAGIC,  XFS_SUPER_MAGIC,      BTRFS_SUPER_MAGIC,
                                                  F2FS_SUPER_MAGIC,  TMPFS_MAGIC,          RAMFS_MAGIC,
                                                  ZfsMagic,          NILFS_SUPER_MAGIC,    MSDOS_SUPER_MAGIC,
                                                  EXFAT_SUPER_MAGIC, REISERFS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC};
    return std::find(local.begin(), local.end(), static_cast<unsigned long>(fileSystemType)) != local.end();
}

namespace {

// Whether a process of that id runs here (one of another user's too).
bool Runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool SameFile(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the writer of that name was of this machine: this host, and
// this machine's id; a name of the older form, which has no id, is taken
// for this machine's by its host alone, as the builds that wrote it took it.
bool OfThisMachine(TemporaryFileWriter const& writer)
{
    return writer.host == ThisHostInTemporaryNames() &&
           (writer.machine.empty() || writer.machine == ThisMachineInTemporaryNames());
}

// The names in the folder that are temporary files of a writer of this
// machine that no longer runs.
std::vector<std::string> DeadWritersNames(int folder)
{
    std::vector<std::string> names;
    int const listed = ::dup(folder);
    if (listed < 0) {
        return names;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> const dir(::fdopendir(listed), &::closedir);
    if (!dir) {
        ::close(listed);
        return names;
    }
    while (dirent const* entry = ::readdir(dir.get())) {
        std::optional<TemporaryFileWriter> const writer = WriterOfTemporaryFile(entry->d_name);
        if (writer && OfThisMachine(*writer) && !Runs(writer->pid)) {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

// Takes a write lease on the file, which the kernel grants only while no
// other description of it is open, in any process of any user: none has it
// open, locked (flock or fcntl, both need it open) or mapped. While the
// lease is held, another open waits for it (a moment: until the file is
// removed); the kernel tells the holder of such an open by a signal, here
// SIGURG, which is ignored unless handled (no part of the game handles it),
// rather than SIGIO, which would end the game.
bool NoOtherProcessHolds(int fd)
{
    return ::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
}

// Removes the file when it is a regular file that no process holds.
bool RemoveIfNoProcessHolds(int folder, std::string const& name)
{
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) {
        return false;
    }
    int const fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    FileDescriptor const file(fd);
    struct stat opened {};
    // The lease is held to the end (the descriptor's close drops it): a
    // writer that made the file has it open, so no lease; an open that comes
    // meanwhile waits, and then has a file that is gone.
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, named) || !NoOtherProcessHolds(fd)) {
        return false;
    }
    // The name still holds the file that was leased (a writer that finished
    // just now renamed it away).
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened) &&
           ::unlinkat(folder, name.c_str(), 0) == 0;
}

} // namespace

std::size_t RemoveLeftTemporaryFiles(std::string const& folder)
{
    int const fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    FileDescriptor const dir(fd);
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0 || !KeepsLocksHere(fileSystem.f_type)) {
        return 0;
    }
    std::size_t removed = 0;
    for (std::string const& name : DeadWritersNames(fd)) {
        removed += RemoveIfNoProcessHolds(fd, name) ? 1 : 0;
    }
    return removed;
}

} // namespace App
