#include "shell/window/WindowFit.h"

#include "shell/app/CommandLine.h"
#include "util/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace App {

WindowSize FitWindowInside(WindowSize preferred, WindowSize usable)
{
    if (usable.width <= 0 || usable.height <= 0) {
        return preferred;
    }
    // 64-bit products: a screen's side times a window's cannot overflow.
    std::int64_t const widthByHeight = std::int64_t{usable.height} * preferred.width / preferred.height;
    std::int64_t const width = std::min<std::int64_t>({preferred.width, usable.width, widthByHeight});
    // Rounded to the nearest, the height still fits: unrounded it is at most
    // the usable height, a whole number.
    std::int64_t const height = (width * preferred.height * 2 + preferred.width) / (preferred.width * 2);
    return {static_cast<int>(width), static_cast<int>(height)};
}

WindowPosition CentreWindowIn(WindowSize window, ScreenArea usable)
{
    auto const centred = [](int start, int area, int side) { return start + std::max(0, (area - side) / 2); };
    return {centred(usable.corner.x, usable.size.width, window.width),
            centred(usable.corner.y, usable.size.height, window.height)};
}

WindowOpening OpeningWindow(ShellOptions const& options)
{
    WindowSize const preferred{options.width, options.height};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(WindowDisplay, &usable) != 0) {
        if (!options.sizeGiven) {
            ZUtil::Log(std::string("The screen's size is not known (") + SDL_GetError() + "): the window opens at " +
                       std::to_string(preferred.width) + "x" + std::to_string(preferred.height) + ".");
        }
        return {preferred, std::nullopt};
    }
    WindowSize const area{usable.w, usable.h};
    WindowSize const size = options.sizeGiven ? preferred : FitWindowInside(preferred, area);
    if (area.width <= 0 || area.height <= 0) {
        return {size, std::nullopt};
    }
    return {size, CentreWindowIn(size, {{usable.x, usable.y}, area})};
}

} // namespace App
