/*
 * Reads and changes the mode and size of one SDL window. The getters ask SDL each time rather than
 * remember what was applied, so they also reflect changes made elsewhere. Apply turns the mode's
 * name into its position in the standard list, makes the change, and reports the new drawable size
 * only if SDL accepted it.
 */
#include "shell/window/SDLDisplayProvider.h"

#include "util/Log.h"

#include <SDL.h>

#include <algorithm>

namespace App {

namespace {

// The values are positions in StandardWindowModes, which Apply switches on and GetWindowModes
// answers, so both must keep the same order.
enum WindowMode { Windowed = 0, Fullscreen = 1, Borderless = 2 };

} // namespace

SDLDisplayProvider::SDLDisplayProvider(SDL_Window* window, ResizedCallback onResized)
    : m_Window(window), m_OnResized(std::move(onResized))
{
}

void SDLDisplayProvider::GetWindowModes(std::vector<std::string>& modes, int& current)
{
    modes = StandardWindowModes();
    Uint32 const flags = SDL_GetWindowFlags(m_Window);
    // The desktop flag contains the plain fullscreen bit, so it is tested first and in full; the
    // other way round, borderless would be taken for fullscreen.
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) {
        current = Borderless;
    } else if ((flags & SDL_WINDOW_FULLSCREEN) != 0) {
        current = Fullscreen;
    } else {
        current = Windowed;
    }
}

void SDLDisplayProvider::GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_Window, &width, &height);
    current = Resolution{static_cast<std::uint32_t>(std::max(width, 0)), static_cast<std::uint32_t>(std::max(height, 0))};
    // Starting from the window's own size keeps the current choice in the list, even when it is no
    // display mode or SDL reports none.
    std::vector<Resolution> modes = {current};
    // SDL answers a negative index on failure; the first display then stands in.
    int const display = std::max(SDL_GetWindowDisplayIndex(m_Window), 0);
    int const count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            modes.push_back(Resolution{static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h)});
        }
    }
    resolutions = SortedResolutions(std::move(modes));
}

bool SDLDisplayProvider::Apply(Resolution const& resolution, std::string const& windowMode)
{
    auto const& modes = StandardWindowModes();
    auto const found = std::find(modes.begin(), modes.end(), windowMode);
    if (found == modes.end() || resolution.width == 0 || resolution.height == 0) {
        return false;
    }
    int const width = static_cast<int>(resolution.width);
    int const height = static_cast<int>(resolution.height);
    int result = 0;
    switch (found - modes.begin()) {
    case Windowed:
        result = SDL_SetWindowFullscreen(m_Window, 0);
        SDL_SetWindowSize(m_Window, width, height);
        break;
    case Fullscreen: {
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest;
        int const display = std::max(SDL_GetWindowDisplayIndex(m_Window), 0);
        // The mode is set before the switch to fullscreen, which uses it. SDL may pick a larger
        // one than asked for.
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr ||
            SDL_SetWindowDisplayMode(m_Window, &closest) != 0) {
            ZUtil::Log(std::string("No display mode for that resolution: ") + SDL_GetError());
            return false;
        }
        result = SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN);
        break;
    }
    default:
        // Borderless takes the desktop's size, so the resolution asked for goes unused.
        result = SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
    }
    if (result != 0) {
        ZUtil::Log(std::string("Window mode not changed: ") + SDL_GetError());
        return false;
    }
    if (m_OnResized) {
        int drawableWidth = 0;
        int drawableHeight = 0;
        // Drawable pixels can outnumber the window's screen coordinates on a high-DPI display.
        SDL_GL_GetDrawableSize(m_Window, &drawableWidth, &drawableHeight);
        m_OnResized(drawableWidth, drawableHeight);
    }
    return true;
}

} // namespace App
