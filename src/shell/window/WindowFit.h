#pragma once

#include "shell/window/ScreenArea.h"

#include <optional>

namespace App {

struct ShellOptions;

// The largest size of the preferred size's shape that fits inside the usable
// area (the screen less its panels and docks), never larger than the preferred
// size. An area that is not known (a side of zero or less) leaves the
// preferred size.
WindowSize FitWindowInside(WindowSize preferred, WindowSize usable);

// The area a window is fitted and centred in: the work area (the screen
// less its panels and docks) cut to the screen, or the screen itself where
// the work area is not known, has no size or lies off the screen.
ScreenArea UsableArea(ScreenArea screen, std::optional<ScreenArea> workArea);

// Where a window of that size sits: along each side where it fits the
// usable area, centred in it; where it does not, at the area's start, or
// as much nearer the screen's start as it takes to end on the screen, but
// never before the screen's start (a window larger than the screen keeps
// its title bar on it).
WindowPosition PlaceWindow(WindowSize window, ScreenArea usable, ScreenArea screen);

// The display a window run opens on.
constexpr int WindowDisplay = 0;

// How a run's window opens: its size, and its place (none: centred on the
// display, where the screen's bounds are not known).
struct WindowOpening {
    WindowSize size;
    std::optional<WindowPosition> position;
};

// A size asked for as asked, else the default fitted inside the usable area
// of the window's display; either placed in that area. On X11 the work area
// is the current desktop's, as the window manager announces it on the root
// window. Needs SDL's video started.
WindowOpening OpeningWindow(ShellOptions const& options);

} // namespace App
