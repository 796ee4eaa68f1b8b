#include "shell/window/WindowVideo.h"

#include "shell/window/X11WindowWatch.h"
#include "util/EscapedText.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace App {

namespace {

// The drivers that show a window, in SDL's own order.
constexpr char const* WindowDrivers = "x11,wayland";

// The variable's value, or empty when it is unset.
std::string Variable(char const* name)
{
    char const* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string UnreachableMessage(std::string const& sdlError)
{
    std::string const x11 = Variable("DISPLAY");
    std::string const wayland = Variable("WAYLAND_DISPLAY");
    std::string displays;
    std::string variables;
    if (!x11.empty()) {
        displays = ZUtil::Escaped(x11) + " (DISPLAY)";
        variables = "DISPLAY";
    }
    if (!wayland.empty()) {
        displays += (displays.empty() ? "" : " or ") + ZUtil::Escaped(wayland) + " (WAYLAND_DISPLAY)";
        variables += (variables.empty() ? "" : " and ") + std::string("WAYLAND_DISPLAY");
    }
    return "no window can be opened on the display " + displays +
           ": no display server answers there, or it refused the game (SDL: " + ZUtil::Escaped(sdlError, 200) +
           "). Run with --headless to play without a window, or unset " + variables + " to run headless.";
}

} // namespace

WindowVideo::WindowVideo()
{
    InstallX11ErrorHandler(); // before SDL's first connection
    // SDL takes an empty variable as none.
    if (Variable("SDL_VIDEODRIVER").empty()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, WindowDrivers, SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw DisplayUnreachable(UnreachableMessage(SDL_GetError()));
    }
}

WindowVideo::~WindowVideo()
{
    if (!IsX11DisplayLost()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace App
