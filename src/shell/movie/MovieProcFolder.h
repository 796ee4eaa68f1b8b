#pragma once

#include "util/ChildProcess.h"

#include <string>

namespace App {

// Where the mounted /proc shows the movie decoder program `decoder` (a child
// of the game's, as the game's own pid namespace numbers it, not yet reaped):
// "/proc/N", N its number in the namespace of that /proc, which may be an
// outer one (a sandbox that gave the game a pid namespace of its own but
// not a /proc of it), so that what is read there is the decoder's and no
// other process's. Found through its pidfd, which no number can be
// mistaken for; where the system gave none,
// only a /proc of the game's own namespace is taken. Empty, with `why`
// naming /proc, when /proc does not show it.
std::string ProcFolderOf(ZUtil::ChildProcess const& decoder, std::string& why);

} // namespace App
