#pragma once

#include "services/PlatformBridges.h"

#include <functional>

struct SDL_Window;

namespace App {

// The display provider of a desktop window: the display's modes (with the
// window's own size among them), merged and sorted, and the three window
// modes. Applying keeps the window and with it the GL context; the shell is
// told the new drawable size so it can lay the screens out again.
class SDLDisplayProvider : public IDisplayProvider {
public:
    using ResizedCallback = std::function<void(int drawableWidth, int drawableHeight)>;

    SDLDisplayProvider(SDL_Window* window, ResizedCallback onResized);

    void GetWindowModes(std::vector<std::string>& modes, int& current) override;
    void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current) override;
    bool Apply(Resolution const& resolution, std::string const& windowMode) override;

private:
    SDL_Window* m_Window;
    ResizedCallback m_OnResized;
};

} // namespace App
