#include "shell/window/WindowVideo.h"

#include "shell/window/DisplayRefusal.h"
#include "shell/window/x11/X11CrashCheck.h"
#include "shell/window/x11/X11DisplayName.h"
#include "shell/window/x11/X11ErrorLog.h"
#include "shell/window/x11/X11WindowWatch.h"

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

// SDL lists every screen of an X server as displays of its own, screen 0's
// first, and makes a window on the first display whose bounds hold the
// window's place. Every screen's bounds start at 0,0, so the window is made
// on screen 0 whatever screen DISPLAY names, while EGL draws for the one
// named: the server refuses the window's colormap. Without XRandR's list SDL
// knows the named screen alone (and of its modes only the current one).
void KeepToTheNamedScreen()
{
    char const* const name = std::getenv("DISPLAY");
    std::optional<X11DisplayName> const read = name != nullptr ? ReadX11DisplayName(name) : std::nullopt;
    if (read && read->screen != 0) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_OVERRIDE);
    }
}

} // namespace

WindowVideo::WindowVideo()
{
    InstallX11ErrorLog(WindowRefusedMessage); // first: the others pass errors on to it
    InstallX11ErrorHandler(); // before SDL's first connection
    // SDL takes an empty variable as none.
    if (!IsSet("SDL_VIDEODRIVER")) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, WindowDrivers().c_str(), SDL_HINT_OVERRIDE);
    }
    KeepToTheNamedScreen();
    int started = -1;
    NoteX11ConnectionsMadeBy([&started] { started = SDL_InitSubSystem(SDL_INIT_VIDEO); });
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
    if (!IsX11DisplayLost()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace App
