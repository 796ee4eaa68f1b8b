#pragma once

#include <string>

namespace ZUtil {

// Diagnostics: one plain line on standard output, flushed at once.
void Log(std::string const& line);

} // namespace ZUtil
