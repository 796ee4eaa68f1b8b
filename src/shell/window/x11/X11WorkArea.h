#pragma once

#include "shell/window/ScreenArea.h"

#include <optional>
#include <string>

namespace App {

// The current desktop's work area (the screen less its panels and docks) on
// the screen the display's name gives, as the window manager announces it on
// that screen's root window: _NET_WORKAREA holds one x, y, width, height for
// each desktop, _NET_CURRENT_DESKTOP the current one (desktop 0 when it is
// not announced). None when no server answers or the current desktop has no
// area there. Values past an int's range are cut to it. Opens a connection
// of its own and closes it.
std::optional<ScreenArea> X11CurrentWorkArea(std::string const& displayName);

} // namespace App
