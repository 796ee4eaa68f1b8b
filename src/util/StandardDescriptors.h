#pragma once

namespace ZUtil {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a
// launcher may leave them (`rux >&-`): else the first file or connection
// the program opens would take that number, and what it writes to standard
// output would go into it (the display's connection, a database).
void OpenClosedStandardDescriptors();

} // namespace ZUtil
