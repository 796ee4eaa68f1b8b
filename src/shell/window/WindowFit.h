#pragma once

namespace App {

struct ShellOptions;

// A window's width and height, in screen coordinates.
struct WindowSize {
    int width = 0;
    int height = 0;

    bool operator==(WindowSize const&) const = default;
};

// The largest size of the preferred size's shape that fits inside the usable
// area (the screen less its panels and docks), never larger than the preferred
// size. An area that is not known (a side of zero or less) leaves the
// preferred size.
WindowSize FitWindowInside(WindowSize preferred, WindowSize usable);

// The display a window run opens on.
constexpr int WindowDisplay = 0;

// The size a run's window opens at: a size asked for as asked, else the
// default fitted inside the usable area of the window's display. Needs SDL's
// video started.
WindowSize OpeningWindowSize(ShellOptions const& options);

} // namespace App
