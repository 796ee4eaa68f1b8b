#include "shell/window/WindowVideo.h"

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/DisplayRefusal.h"
#include "shell/window/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
std::vector<std::string> WindowDrivers()
{
    std::vector<std::string> drivers;
    if (IsSet("DISPLAY")) {
        drivers.emplace_back("x11");
    }
    if (IsSet("WAYLAND_DISPLAY")) {
        drivers.emplace_back("wayland");
    }
    return drivers.empty() ? std::vector<std::string>{"x11", "wayland"} : drivers;
}

bool IsWayland(std::string const& driver) { return SDL_strcasecmp(driver.c_str(), "wayland") == 0; }

std::string Joined(std::vector<std::string> const& drivers)
{
    std::string list;
    for (std::string const& driver : drivers) {
        list += (list.empty() ? "" : ",") + driver;
    }
    return list;
}

} // namespace

WindowVideo::WindowVideo()
{
    // SDL takes an empty variable as none.
    std::vector<std::string> drivers = IsSet("SDL_VIDEODRIVER") ? AskedVideoDrivers() : WindowDrivers();
    // SDL's Wayland driver crashes on a compositor it cannot use: it is not
    // tried there, and where nothing else is left the display is named.
    std::optional<std::string> waylandFault;
    if (std::any_of(drivers.begin(), drivers.end(), IsWayland)) {
        waylandFault = WaylandDisplayFault();
    }
    if (waylandFault) {
        drivers.erase(std::remove_if(drivers.begin(), drivers.end(), IsWayland), drivers.end());
        if (drivers.empty()) {
            throw DisplayUnreachable(UnusableWaylandMessage(*waylandFault));
        }
    }
    if (waylandFault || !IsSet("SDL_VIDEODRIVER")) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, Joined(drivers).c_str(), SDL_HINT_OVERRIDE);
    }
    int const started = StartWindowSystemVideo(WindowRefusedMessage, [] { return SDL_InitSubSystem(SDL_INIT_VIDEO); });
    if (started != 0) {
        throw DisplayUnreachable(VideoNotStartedMessage(SDL_GetError(), waylandFault));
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
