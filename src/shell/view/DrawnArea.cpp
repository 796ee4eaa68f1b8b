/*
 * Shrinks a window's size to fit the drawing limits and centres the result. One factor scales both
 * sides, so the shape holds up to rounding; the limits are then enforced in whole pixels.
 */
#include "shell/view/DrawnArea.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace App {

namespace {

bool Within(std::int64_t width, std::int64_t height, DrawingLimits const& limits)
{
    // The 64-bit parameters keep the product of two int sides from overflowing.
    return width <= limits.maxWidth && height <= limits.maxHeight && width * height <= limits.maxPixels;
}

} // namespace

DrawnArea FitDrawnArea(int windowWidth, int windowHeight, DrawingLimits const& limits)
{
    assert(limits.maxWidth >= 1 && limits.maxHeight >= 1 && limits.maxPixels >= 1);
    if (windowWidth <= 0 || windowHeight <= 0) {
        return {};
    }
    if (Within(windowWidth, windowHeight, limits)) {
        return {0, 0, windowWidth, windowHeight};
    }
    double const width = windowWidth;
    double const height = windowHeight;
    // The tightest limit wins: 4000 by 2000 under 2000 by 2000 with ample pixels gives 0.5, so
    // 2000 by 1000 at 1000, 500.
    double const factor = std::min({limits.maxWidth / width, limits.maxHeight / height,
                                    std::sqrt(static_cast<double>(limits.maxPixels) / (width * height))});
    int drawnWidth = std::max(1, static_cast<int>(width * factor));
    int drawnHeight = std::max(1, static_cast<int>(height * factor));
    // Rounding, or a side kept at one pixel, may leave a few pixels too
    // many: the limits win.
    drawnWidth = std::min(drawnWidth, limits.maxWidth);
    drawnHeight = std::min(drawnHeight, limits.maxHeight);
    // Taking from the longer side keeps both at least 1, and 1 by 1 passes, so this ends.
    while (!Within(drawnWidth, drawnHeight, limits)) {
        (drawnWidth >= drawnHeight ? drawnWidth : drawnHeight) -= 1;
    }
    return {(windowWidth - drawnWidth) / 2, (windowHeight - drawnHeight) / 2, drawnWidth, drawnHeight};
}

} // namespace App
