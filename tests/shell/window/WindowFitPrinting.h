#pragma once

// Window sizes, places and screen areas printed by name when a test fails.
#include "shell/window/WindowFit.h"

#include <ostream>

namespace App {

inline std::ostream& operator<<(std::ostream& out, WindowSize const& size)
{
    return out << size.width << "x" << size.height;
}

inline std::ostream& operator<<(std::ostream& out, WindowPosition const& position)
{
    return out << position.x << "," << position.y;
}

inline std::ostream& operator<<(std::ostream& out, ScreenArea const& area)
{
    return out << area.size << " at " << area.corner;
}

} // namespace App
