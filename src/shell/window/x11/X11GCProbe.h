#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace App {

// The graphics contexts a software GL shows its frames with are made on the
// game's connection, where any other client may free them: its pictures are
// then refused, and it asks that the refusals be dropped unread. These find
// such contexts and ask after them in requests of the game's own, whose
// refusals reach the error handler as any error does. (X's headers define
// None and Bool: include this in sources only.)

// The graphics contexts the client that made the window holds now, as the
// X server lists them (its X-Resource extension); none where it keeps no
// such list. A round trip.
std::vector<XID> ListX11GCs(Display* display, Window window);

// Sends, without waiting, a request that changes nothing of each graphics
// context: the server refuses it (BadGC, naming the context) for one that is
// gone.
void ProbeX11GCs(Display* display, std::vector<XID> const& gcs);

} // namespace App
