#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace ZUtil {

// Writes all of bytes through `write`, a call like write(2) (it takes a
// pointer and a length and returns how much it wrote, or -1 with errno set),
// going on after an interruption. False when a write fails or writes
// nothing. Inline, so that the movie decoder, which links none of the
// layers, can use it.
template <typename Write>
bool WriteWhole(std::string_view bytes, Write&& write)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t const wrote = write(bytes.data() + done, bytes.size() - done);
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

// Writes all of bytes to the descriptor, as WriteWhole does. Allocates
// nothing: a signal handler may call it.
inline bool WriteWholeTo(int fd, std::string_view bytes)
{
    return WriteWhole(bytes, [fd](char const* data, std::size_t count) { return ::write(fd, data, count); });
}

} // namespace ZUtil
