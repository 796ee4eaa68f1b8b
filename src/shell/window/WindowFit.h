#pragma once

#include <optional>

namespace App {

struct ShellOptions;

// A window's width and height, in screen coordinates.
struct WindowSize {
    int width = 0;
    int height = 0;

    bool operator==(WindowSize const&) const = default;
};

// A window's upper left corner, in screen coordinates.
struct WindowPosition {
    int x = 0;
    int y = 0;

    bool operator==(WindowPosition const&) const = default;
};

// A part of the screen: its upper left corner and its size.
struct ScreenArea {
    WindowPosition corner;
    WindowSize size;
};

// The largest size of the preferred size's shape that fits inside the usable
// area (the screen less its panels and docks), never larger than the preferred
// size. An area that is not known (a side of zero or less) leaves the
// preferred size.
WindowSize FitWindowInside(WindowSize preferred, WindowSize usable);

// Where a window of that size sits centred in the usable area; along a side
// where it is larger than the area, at the area's edge, so that its title
// bar is not under a panel above.
WindowPosition CentreWindowIn(WindowSize window, ScreenArea usable);

// The display a window run opens on.
constexpr int WindowDisplay = 0;

// How a run's window opens: its size, and its place (none: centred on the
// display, where the usable area is not known).
struct WindowOpening {
    WindowSize size;
    std::optional<WindowPosition> position;
};

// A size asked for as asked, else the default fitted inside the usable area
// of the window's display; either centred in that area. Needs SDL's video
// started.
WindowOpening OpeningWindow(ShellOptions const& options);

} // namespace App
