#include "util/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ZUtil {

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

} // namespace ZUtil
