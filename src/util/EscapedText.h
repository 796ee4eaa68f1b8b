#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZUtil {

// The one rule by which the program writes text it did not make (a path, a
// name from the game's data, a library's error, an exception's what()):
// printable ASCII and well-formed UTF-8 of printable characters stay, so a
// player's own folder (/home/jürgen) reads as its name; a backslash is
// doubled; every other byte (a newline, ESC, a C1 control, a line or
// paragraph separator, a format character that reorders or hides what
// follows, a non-character, a byte of no UTF-8) is written \xHH. No two
// texts are written alike. Every line is written through it whole (Log,
// LogError), so a line's parts go into it raw: written out twice, a part
// would read as another text. The program's own words hold nothing it
// changes.
std::string WrittenOut(std::string_view text);

// WrittenOut's text in a buffer of `room` bytes, for a writer that may not
// allocate (a signal handler's): as much of it as fits, whole escapes only.
// Returns the bytes written.
std::size_t WriteOutInto(std::string_view text, char* out, std::size_t room);

// Outside text cut at maxBytes, its whole length said ("... (N bytes)"), so
// that one hostile value cannot flood a line. Not written out: the line it
// goes into is.
std::string Shortened(std::string_view text, std::size_t maxBytes = 80);

// A path cut as Shortened cuts, but only past the longest path the system
// takes.
std::string ShortenedPath(std::string_view path);

} // namespace ZUtil
