#pragma once

namespace App {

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

    bool operator==(ScreenArea const&) const = default;
};

} // namespace App
