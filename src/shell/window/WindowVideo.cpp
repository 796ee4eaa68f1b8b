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

// SDL's Wayland window, shown on a compositor that answers its request for
// the server's decorations with the client's own (cage does), turns to
// libdecor while it waits for the window's first configure and then waits
// for good (SDL 2.32). Made with libdecor from the first, which asks for the
// server's decorations itself, the window takes no such turn. A player's
// SDL_VIDEO_WAYLAND_PREFER_LIBDECOR still decides.
void PreferLibdecorOnWayland() { SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1"); }

// SDL's video started with the drivers given, tried in their order.
int StartDrivers(std::vector<std::string> const& drivers)
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, Joined(drivers).c_str(), SDL_HINT_OVERRIDE);
    PreferLibdecorOnWayland();
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

WindowVideo::WindowVideo()
{
    // SDL takes an empty variable as none.
    std::vector<std::string> const drivers = IsSet("SDL_VIDEODRIVER") ? AskedVideoDrivers() : WindowDrivers();
    // SDL's Wayland driver crashes, or waits for good, on a compositor it
    // cannot use. The compositor is looked at only once the drivers before
    // Wayland's (X11's) have failed, so that their start never waits on it;
    // where it cannot be used, Wayland's is not tried, and where nothing else
    // is left the display is named.
    auto const wayland = std::find_if(drivers.begin(), drivers.end(), IsWayland);
    std::vector<std::string> const before(drivers.begin(), wayland);
    std::vector<std::string> rest(wayland, drivers.end());
    std::optional<std::string> waylandFault;
    std::optional<std::string> beforeFailed; // SDL's reason, where those before Wayland's failed
    bool noneLeft = false;
    int const started = StartWindowSystemVideo(WindowRefusedMessage, [&] {
        if (!before.empty()) {
            if (int const beforeStarted = StartDrivers(before); beforeStarted == 0 || rest.empty()) {
                return beforeStarted;
            }
            beforeFailed = SDL_GetError();
        }
        waylandFault = WaylandDisplayFault();
        if (waylandFault) {
            rest.erase(std::remove_if(rest.begin(), rest.end(), IsWayland), rest.end());
        }
        noneLeft = rest.empty();
        return noneLeft ? -1 : StartDrivers(rest);
    });
    if (started != 0) {
        if (noneLeft && !beforeFailed) {
            throw DisplayUnreachable(UnusableWaylandMessage(*waylandFault));
        }
        throw DisplayUnreachable(VideoNotStartedMessage(noneLeft ? *beforeFailed : SDL_GetError(), waylandFault));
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
