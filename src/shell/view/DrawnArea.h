#pragma once

#include <cstdint>

namespace App {

// The most a window's drawing may take: the widest and tallest surface the
// GL and the display server take, and the pixels it may hold in all. Each
// is at least 1.
struct DrawingLimits {
    int maxWidth = 0;
    int maxHeight = 0;
    std::int64_t maxPixels = 0;
};

// The part of a window its drawing covers, in pixels from the window's upper
// left corner.
struct DrawnArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(DrawnArea const&) const = default;
};

// The whole window where it is within the limits; otherwise the window's
// shape made as much smaller as the limits ask (a side at least a pixel),
// centred in it, with the window's background around it. A window of no
// size gets an area of no size.
DrawnArea FitDrawnArea(int windowWidth, int windowHeight, DrawingLimits const& limits);

} // namespace App
