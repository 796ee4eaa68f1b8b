#pragma once

#include <string>

namespace ZUtil {

// Diagnostics: one plain line on standard output, flushed at once, written
// out whole as WrittenOut writes outside text: what would break the line (a
// newline inside it, ESC, a reordering mark, bytes of no UTF-8) is written
// \xHH, a backslash doubled. Outside text goes into the line raw.
void Log(std::string const& line);

// A line on standard error (why a run was refused), written out as Log
// writes its lines. Allocates, so no signal handler calls it.
void LogError(std::string const& line);

} // namespace ZUtil
