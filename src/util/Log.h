#pragma once

#include <string>

namespace ZUtil {

// Diagnostics: one plain line on standard output, flushed at once. What
// would break the line (a newline inside it, ESC, a reordering mark, bytes
// of no UTF-8) is written out as WholeLine writes it.
void Log(std::string const& line);

// A line on standard error (why a run was refused), made whole as Log makes
// its lines. Allocates, so no signal handler calls it.
void LogError(std::string const& line);

} // namespace ZUtil
