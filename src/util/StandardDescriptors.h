#pragma once

namespace ZUtil {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as a
// launcher may leave them (`rux >&-`): else the first file or connection
// opened, by the program or a library it loads, would take that number, and
// what the program writes to standard output would go into it (the
// display's connection, a database, a library's log). The program calls it
// from its first code, before any library's constructor runs; only an
// LD_AUDIT library's code, which the loader runs before the program's first
// instruction, comes before it.
void OpenClosedStandardDescriptors();

} // namespace ZUtil
