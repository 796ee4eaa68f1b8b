#pragma once

#include <string>

namespace App {

// libwayland writes its own messages (a compositor's error text, a display
// name too long for a socket, a runtime folder that is not set) raw on
// standard error, where a compositor's text could end the line or move the
// terminal's cursor. Here each goes out as one line of the game's, written
// out by the one rule: "libwayland: TEXT".

// Installs the handler for every connection of the process (the game's own
// and SDL's, which share the library): call it before the first. It installs
// once; later calls do nothing.
void InstallWaylandLog();

// While one lives, libwayland's messages are held rather than written out,
// for a look at the compositor that says them in its own line; those not
// taken are written out as it ends. One at a time.
class HeldWaylandLog {
public:
    HeldWaylandLog();
    ~HeldWaylandLog();
    HeldWaylandLog(HeldWaylandLog const&) = delete;
    HeldWaylandLog& operator=(HeldWaylandLog const&) = delete;

    // The messages held so far, each without its newline, one a line; they
    // are then not written out.
    std::string Take();
};

} // namespace App
