#include "shell/window/WindowVideo.h"

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/DisplayRefusal.h"
#include "shell/window/WindowSystem.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace App {

namespace {

bool IsSet(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The drivers that show a window on the displays the variables give, in
// SDL's own order. A driver whose variable is unset would guess a display
// the run was not given (and libwayland says so on the terminal).
std::string WindowDrivers()
{
    std::string drivers = IsSet("DISPLAY") ? "x11" : "";
    if (IsSet("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers.empty() ? "x11,wayland" : drivers;
}

} // namespace

WindowVideo::WindowVideo()
{
    // SDL takes an empty variable as none.
    if (!IsSet("SDL_VIDEODRIVER")) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, WindowDrivers().c_str(), SDL_HINT_OVERRIDE);
    }
    int const started = StartWindowSystemVideo(WindowRefusedMessage, [] { return SDL_InitSubSystem(SDL_INIT_VIDEO); });
    if (started != 0) {
        throw DisplayUnreachable(VideoNotStartedMessage(SDL_GetError()));
    }
    if (std::optional<std::string> const refused = NoWindowDriverMessage()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw DisplayUnreachable(*refused);
    }
}

WindowVideo::~WindowVideo()
{
    if (!IsDisplayLost()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace App
