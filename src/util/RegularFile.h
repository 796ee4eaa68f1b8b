#pragma once

#include "util/Exceptions.h"

#include <sys/stat.h>

#include <string>

// Files from outside are read only when they are regular files: opening a
// fifo waits for a writer for ever, and a device or a folder reads without
// end or not at all. Whatever else is there is refused by name, unopened.
namespace ZUtil {

// The message that refuses such a file: "\"PATH\" is not a regular file".
inline std::string NotARegularFile(std::string const& path) { return "\"" + path + "\" is not a regular file"; }

// Such a file refused: invalid data, whose message names the file.
class NotARegularFileException : public InvalidDataException {
public:
    explicit NotARegularFileException(std::string const& path) : InvalidDataException(NotARegularFile(path)) {}
};

// Whether path names something that is there and is not a regular file (a
// fifo, a device, a socket, a folder); a symbolic link counts as what it
// points to. A missing path is not one: its opener reports it as it does.
// For libraries that open by name only (the file could change between this
// check and their open, which a local game folder does not do). Inline, so
// that the movie library, which links none of the layers, can use it.
inline bool IsSpecialFile(std::string const& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// Opens path for reading without waiting and returns a descriptor (blocking
// reads, close-on-exec) that the caller then owns, or -1 with errno set when
// it cannot be opened (missing, not readable). Throws
// NotARegularFileException for what is not a regular file, closed unread.
int OpenRegularFile(std::string const& path);

} // namespace ZUtil
