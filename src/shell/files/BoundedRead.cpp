/*
 * Reads a file under a byte limit, either gathered into a string or handed on in pieces. The path
 * versions open the file and fstat it, then share one routine with the version for a descriptor
 * the caller opened. That routine refuses by type and size first, and the read loop's own count
 * then catches what the size did not tell.
 */
#include "shell/files/BoundedRead.h"

#include "shell/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace App {

bool ReadAtMost(int fd, std::size_t limit, std::function<void(std::string_view piece)> const& take,
                std::size_t& read)
{
    char buffer[16384];
    read = 0;
    for (;;) {
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        // Tested before the new piece is counted, so exactly limit bytes still pass, and take may
        // get up to one buffer more than limit. With limit 64, a first piece of 100 bytes is
        // handed over and read becomes 100; a further piece is dropped.
        if (got == 0 || read > limit) {
            return true;
        }
        read += static_cast<std::size_t>(got);
        take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

namespace {

// ReadBoundedOpenFile's checks and reading, the bytes handed to take.
std::optional<std::string> ReadOpenFile(int fd, struct stat const& st, std::size_t maxBytes,
                                        std::function<void(std::string_view piece)> const& take)
{
    if (!S_ISREG(st.st_mode)) {
        return std::string("it is not a regular file");
    }
    // Its size, not what a read finds: a sparse file of gigabytes is refused
    // as fast as a small one.
    std::string const tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        return tooLarge;
    }
    std::size_t read = 0;
    if (!ReadAtMost(fd, maxBytes, take, read)) {
        return std::string(std::strerror(errno));
    }
    // Files under /proc report size 0 and pass the check above, so only this count bounds them.
    if (read > maxBytes) { // it grew while being read
        return tooLarge;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadBoundedFileInPieces(std::string const& path, std::size_t maxBytes,
                                                   std::function<void(std::string_view piece)> const& take,
                                                   bool* missing)
{
    // Not blocking: opening a pipe would otherwise wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (missing != nullptr) {
        *missing = fd.Get() < 0 && errno == ENOENT;
    }
    if (fd.Get() < 0) {
        return std::string(std::strerror(errno));
    }
    // Taken from the descriptor, not the path: a rename in between cannot swap the file that was
    // checked.
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return std::string(std::strerror(errno));
    }
    return ReadOpenFile(fd.Get(), st, maxBytes, take);
}

std::optional<std::string> ReadBoundedFile(std::string const& path, std::size_t maxBytes, std::string& bytes,
                                           bool* missing)
{
    // A failure part way leaves the pieces read so far in bytes.
    bytes.clear();
    return ReadBoundedFileInPieces(path, maxBytes, [&bytes](std::string_view piece) { bytes.append(piece); },
                                   missing);
}

std::optional<std::string> ReadBoundedOpenFile(int fd, struct stat const& st, std::size_t maxBytes, std::string& bytes)
{
    bytes.clear();
    return ReadOpenFile(fd, st, maxBytes, [&bytes](std::string_view piece) { bytes.append(piece); });
}

} // namespace App
