/*
 * Works out the size and place at which the window opens. OpeningWindow reads the screen's bounds
 * and the announced work area, UsableArea cuts the second to the first, FitWindowInside shrinks
 * the default size to what is left, and PlaceWindow finds the corner. A size that was asked for
 * skips the fitting but is still placed.
 */
#include "shell/window/WindowFit.h"

#include "shell/app/CommandLine.h"
#include "shell/window/WindowSystem.h"
#include "util/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <string>

namespace App {

// Both preferred sides are divisors and must be above zero.
WindowSize FitWindowInside(WindowSize preferred, WindowSize usable)
{
    if (usable.width <= 0 || usable.height <= 0) {
        return preferred;
    }
    // 64-bit products: a screen's side times a window's cannot overflow.
    std::int64_t const widthByHeight = std::int64_t{usable.height} * preferred.width / preferred.height;
    // The tightest limit sets the width. For 1024x768 inside 1366x700 the height allows 700 * 1024
    // / 768 = 933, so the width is 933 and the height rounds to 700.
    std::int64_t const width = std::min<std::int64_t>({preferred.width, usable.width, widthByHeight});
    // Rounded to the nearest, the height still fits: unrounded it is at most
    // the usable height, a whole number.
    std::int64_t const height = (width * preferred.height * 2 + preferred.width) / (preferred.width * 2);
    return {static_cast<int>(width), static_cast<int>(height)};
}

ScreenArea UsableArea(ScreenArea screen, std::optional<ScreenArea> workArea)
{
    if (!workArea) {
        return screen;
    }
    // 64-bit sums: an announced area's ends may pass an int's range.
    auto const cut = [](std::int64_t start, std::int64_t side, std::int64_t screenStart, std::int64_t screenSide) {
        // A work area from 60 to 1960 on a screen from 0 to 1920 gives 60 and a length of 1860;
        // with no overlap the length is zero or less.
        std::int64_t const from = std::max(start, screenStart);
        std::int64_t const to = std::min(start + side, screenStart + screenSide);
        return std::pair{from, to - from};
    };
    auto const [x, width] = cut(workArea->corner.x, workArea->size.width, screen.corner.x, screen.size.width);
    auto const [y, height] = cut(workArea->corner.y, workArea->size.height, screen.corner.y, screen.size.height);
    if (workArea->size.width <= 0 || workArea->size.height <= 0 || width <= 0 || height <= 0) {
        return screen;
    }
    // Inside the screen: each fits an int.
    return {{static_cast<int>(x), static_cast<int>(y)}, {static_cast<int>(width), static_cast<int>(height)}};
}

WindowPosition PlaceWindow(WindowSize window, ScreenArea usable, ScreenArea screen)
{
    auto const place = [](int areaStart, int areaSide, int screenStart, int screenSide, int side) {
        if (side <= areaSide) {
            return areaStart + (areaSide - side) / 2;
        }
        // On a screen from 0 to 1080 with an area from 27 to 1080, a side of 1070 starts at 10 so
        // as to end on the screen; one of 1200 would need -120 and is held at 0.
        std::int64_t const endsOnScreen = std::int64_t{screenStart} + screenSide - side;
        return static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(areaStart, endsOnScreen), screenStart));
    };
    return {place(usable.corner.x, usable.size.width, screen.corner.x, screen.size.width, window.width),
            place(usable.corner.y, usable.size.height, screen.corner.y, screen.size.height, window.height)};
}

WindowOpening OpeningWindow(ShellOptions const& options)
{
    WindowSize const preferred{options.width, options.height};
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(WindowDisplay, &bounds) != 0) {
        if (!options.sizeGiven) {
            ZUtil::Log(std::string("The screen's size is not known (") + SDL_GetError() + "): the window opens at " +
                       std::to_string(preferred.width) + "x" + std::to_string(preferred.height) + ".");
        }
        // Without bounds there is nothing to fit or centre in, so even the default size goes out
        // unchanged.
        return {preferred, std::nullopt};
    }
    ScreenArea const screen{{bounds.x, bounds.y}, {bounds.w, bounds.h}};
    ScreenArea const usable = UsableArea(screen, AnnouncedWorkArea(WindowDisplay));
    WindowSize const size = options.sizeGiven ? preferred : FitWindowInside(preferred, usable.size);
    return {size, PlaceWindow(size, usable, screen)};
}

} // namespace App
