#pragma once

#include <cstddef>
#include <string>

namespace App {

// Removes from the folder (not below it) the temporary files that writers of
// this game (ReplaceFileAtomically) left when they died mid-write: killed,
// their display lost, the power cut. The folder may be shared with other
// games, on this machine or others, so a file goes only when it is certainly
// a dead writer's of this machine:
// - its name is exactly a temporary file's, naming this machine's host and a
//   process that no longer runs here;
// - it is a regular file (a link is neither followed nor removed);
// - no writer holds its lock: the kernel drops a writer's lock as it dies,
//   whatever its process id was, in whatever process namespace;
// - the folder is on a local file system, whose locks the kernel keeps:
//   on a network or user-space one a lock may not be seen from here, and
//   nothing there is removed.
// Anything that cannot be read or removed is left as it is. Returns how many
// files were removed.
std::size_t RemoveLeftTemporaryFiles(std::string const& folder);

} // namespace App
