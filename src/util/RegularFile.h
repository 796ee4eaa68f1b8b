#pragma once

#include "util/Exceptions.h"

#include <sys/stat.h>

#include <cstddef>
#include <ios>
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
// check and their open, which a local game folder does not do).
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

// The error for a file that could not be opened (or read): "failed opening
// file" with the system's error code, whose text the stream library adds and
// ReasonOf puts in words.
std::ios_base::failure OpenFailure(int error, char const* what = "failed opening file");

// The whole of a regular file, of at most maxBytes. Throws OpenFailure's
// error when it cannot be opened or read, NotARegularFileException
// (unopened) when it is not a regular file, and InvalidDataException when it
// is larger than maxBytes.
std::string ReadRegularFile(std::string const& path, std::size_t maxBytes);

} // namespace ZUtil
