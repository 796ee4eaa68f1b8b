#include "util/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace ZUtil {

namespace {

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_Fd(fd) {}
    ~Descriptor() { ::close(m_Fd); }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

} // namespace

int OpenRegularFile(std::string const& path)
{
    // Not blocking: a fifo would otherwise wait here for a writer.
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw NotARegularFileException(path);
    }
    // Reads then behave as on any file.
    int const flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int const error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::ios_base::failure OpenFailure(int error, char const* what)
{
    // The error code's text follows the message: given here as well, it
    // would be said twice.
    return std::ios_base::failure(what, std::error_code(error, std::system_category()));
}

std::string ReadRegularFile(std::string const& path, std::size_t maxBytes)
{
    int const fd = OpenRegularFile(path);
    if (fd < 0) {
        throw OpenFailure(errno);
    }
    Descriptor const file(fd);
    std::string bytes;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        ssize_t const read = ::read(file.Get(), buffer.data(), buffer.size());
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OpenFailure(errno, "failed reading file");
        }
        if (read == 0) {
            return bytes;
        }
        if (static_cast<std::size_t>(read) > maxBytes - bytes.size()) {
            throw InvalidDataException("the file is larger than " + std::to_string(maxBytes) + " bytes");
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(read));
    }
}

} // namespace ZUtil
