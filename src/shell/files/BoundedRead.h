#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace App {

// Hands what fd holds to take a piece at a time, stopping once more than
// limit bytes were read, so that an oversized file is seen as such without
// being read whole; read counts the bytes. False on a read error.
bool ReadAtMost(int fd, std::size_t limit, std::function<void(std::string_view piece)> const& take,
                std::size_t& read);

// Reads an outside file (a script, a player's file) whole into bytes. A file
// that is not a regular file (a folder, a pipe, a device such as /dev/zero)
// or that holds more than maxBytes is refused without being read: a file
// the game did not write must not stall it or fill its memory. Returns the
// reason when the file cannot be read; missing, when given, tells whether
// it does not exist at all.
std::optional<std::string> ReadBoundedFile(std::string const& path, std::size_t maxBytes, std::string& bytes,
                                           bool* missing = nullptr);
// The same for a file the caller opened (not blocking) and fstat'ed as st.
std::optional<std::string> ReadBoundedOpenFile(int fd, struct stat const& st, std::size_t maxBytes,
                                               std::string& bytes);
// ReadBoundedFile, with the bytes handed to take a piece at a time as they
// are read rather than kept (a script of tens of megabytes). Past maxBytes
// what take was handed is to be dropped: the reason then says so.
std::optional<std::string> ReadBoundedFileInPieces(std::string const& path, std::size_t maxBytes,
                                                   std::function<void(std::string_view piece)> const& take,
                                                   bool* missing = nullptr);

} // namespace App
