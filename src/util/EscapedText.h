#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZUtil {

// Outside text made safe to echo on a terminal or in a log line: printable
// ASCII stays, a backslash doubles, every other byte (ESC, NUL, a newline,
// UTF-8) becomes \xHH. Text longer than maxBytes is cut there and the
// whole length is said, so one hostile value cannot flood the output.
std::string Escaped(std::string_view text, std::size_t maxBytes = 80);

// A path from outside (the environment, the command line) made safe as
// Escaped makes text, cut only past the longest path the system takes: a
// line that names it stays one whole line. Well-formed UTF-8 of printable
// characters stays as it is, so a player's own folder (/home/jürgen) reads
// as its name; control characters (C1, line and paragraph separators, the
// format characters that reorder or hide what follows, non-characters) and
// bytes of no valid UTF-8 are written out.
std::string EscapedPath(std::string_view path);

// Text made one whole line as the program writes it: what EscapedPath
// writes out is written out the same way (a newline inside it, ESC, a
// format character, bytes of no UTF-8), but a backslash stays as it is, so
// that text escaped before passes unchanged. A path that must read
// unambiguously is escaped with EscapedPath first.
std::string WholeLine(std::string_view text);

} // namespace ZUtil
