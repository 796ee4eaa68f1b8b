#pragma once

#include <functional>
#include <string>

namespace App {

// Starts the movie decoder program already confined, so that it runs no
// instruction of its own unconfined, whatever program stands in its place:
// `spawn` runs on a thread of its own that first gives up gaining
// privileges and takes a system-call filter, both of which the program it
// starts inherits, and keeps across its exec, for good. The filter ends the
// process at any call that reaches past it other than through files and
// the descriptors it was handed: a socket, tracing or reading another
// process, another's pidfd, io_uring (whose calls no filter sees), other
// namespaces. It lets the program load its libraries and start; the decoder
// then confines itself further before it reads its movie. The game's own
// threads are untouched. Returns why it cannot be confined (nothing is then
// started), empty once `spawn` has run.
std::string SpawnConfined(std::function<void()> const& spawn);

} // namespace App
