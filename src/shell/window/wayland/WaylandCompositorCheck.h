#pragma once

#include <optional>
#include <string>

namespace App {

// What SDL's Wayland driver would meet at the compositor it connects to
// (the one WAYLAND_DISPLAY names, or wayland-0), asked on a connection of
// its own that is closed again: why the game cannot use it, in words, or
// none when it can, or when the question cannot be put (a socket handed
// over in WAYLAND_SOCKET, which only one connection may take).
//
// SDL 2.26's driver crashes in its start on a compositor that fails its
// first round trip (a protocol error, an error event, a connection closed
// before the answer), waits for good on one that never answers, and crashes
// on one without an input seat (wl_seat: its mouse setup writes through the
// seat it makes only for one) or without surfaces (wl_compositor: it makes
// the cursor's surface of one). Each is a fault here, said as what the
// compositor did, with libwayland's own words for it; so is a compositor
// that cannot be reached at all, which libwayland would say again for SDL.
// A compositor that does not answer within 5 seconds counts as one that
// never does.
std::optional<std::string> WaylandCompositorFault();

} // namespace App
