#include "shell/files/BoundedRead.h"

#include "shell/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace App {

bool ReadAtMost(int fd, std::size_t limit, std::string& out)
{
    char buffer[16384];
    for (;;) {
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0 || out.size() > limit) {
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ReadBoundedFile(std::string const& path, std::size_t maxBytes, std::string& bytes,
                                           bool* missing)
{
    bytes.clear();
    // Not blocking: opening a pipe would otherwise wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (missing != nullptr) {
        *missing = fd.Get() < 0 && errno == ENOENT;
    }
    if (fd.Get() < 0) {
        return std::string(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return std::string(std::strerror(errno));
    }
    return ReadBoundedOpenFile(fd.Get(), st, maxBytes, bytes);
}

std::optional<std::string> ReadBoundedOpenFile(int fd, struct stat const& st, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    if (!S_ISREG(st.st_mode)) {
        return std::string("it is not a regular file");
    }
    // Its size, not what a read finds: a sparse file of gigabytes is refused
    // as fast as a small one.
    std::string const tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        return tooLarge;
    }
    if (!ReadAtMost(fd, maxBytes, bytes)) {
        return std::string(std::strerror(errno));
    }
    if (bytes.size() > maxBytes) { // it grew while being read
        return tooLarge;
    }
    return std::nullopt;
}

} // namespace App
