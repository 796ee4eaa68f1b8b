/*
 * Replaces a file in one step: the bytes go to a temporary file in the target's folder, are forced
 * to disk, and the file is then renamed over the target. Readers of the path see the old content
 * or the new, not a mixture. The result is empty on success and the system's error text on
 * failure.
 */
#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace App {

FileDescriptor::~FileDescriptor()
{
    if (m_Fd >= 0) {
        ::close(m_Fd);
    }
}

// The member becomes -1 before the close, so the destructor won't close the same number again,
// even when this close fails.
bool FileDescriptor::Close() { return ::close(std::exchange(m_Fd, -1)) == 0; }

namespace {

// A write may take only part of the bytes: if 4 of 10 are taken, the next pass offers the
// remaining 6 from offset 4.
bool WriteAll(int fd, std::string const& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::atomic<unsigned long> g_TempCounter{0};

} // namespace

std::optional<std::string> ReplaceFileAtomically(std::string const& path, std::string const& bytes, struct stat* written)
{
    // In the same folder, so the rename stays on one file system.
    std::string::size_type const slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // The process id separates running processes and the atomic counter separates calls within
    // one.
    std::string const temp =
        folder + "/.rux-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++g_TempCounter);
    FileDescriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    struct stat status {};
    // The order matters: the data is synced and the descriptor closed before the rename, so a
    // failure in an earlier step leaves the target untouched.
    bool const done = fd.Get() >= 0 && WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0 &&
                      ::fstat(fd.Get(), &status) == 0 && fd.Close() && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!done) {
        // The text is taken before the unlink, which may change errno.
        std::string const why = std::strerror(errno);
        ::unlink(temp.c_str());
        return why;
    }
    if (written != nullptr) {
        *written = status;
    }
    return std::nullopt;
}

} // namespace App
