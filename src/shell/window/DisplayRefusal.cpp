/*
 * Builds the sentences that tell a player why no window opens and how to play all the same. The
 * environment variables, together with SDL's driver list or the driver it started, decide who is
 * blamed: OnDisplays names the displays at fault, and ForDriver blames the SDL_VIDEODRIVER choice.
 * GivenDisplays gathers the displays that matter, and where it finds none several messages turn to
 * ForDriver. Its order, X11 before Wayland, matters because the front and back entries are read by
 * position. Nothing is stored, so the variables are read afresh at each call.
 */
#include "shell/window/DisplayRefusal.h"

#include "shell/window/WindowSystem.h"
#include "util/EscapedText.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace App {

namespace {

// The variable's value, or empty when it is unset.
std::string Variable(char const* name)
{
    char const* value = std::getenv(name);
    // getenv answers null for an unset variable, and a std::string must not be built from null.
    // Unset and empty thus look alike to the callers.
    return value != nullptr ? value : "";
}

bool SameName(std::string_view a, std::string_view b)
{
    // The lengths are compared first, so that x11 does not match a longer name that merely begins
    // with it, and the comparison stays within both views.
    return a.size() == b.size() && SDL_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// SDL's reason, quoted.
std::string Sdl(std::string const& sdlError) { return " (SDL: " + ZUtil::Shortened(sdlError, 200) + ")"; }

// A display the run was given: its name and the variable that gives it.
struct GivenDisplay {
    std::string name;
    char const* variable;
};

// The displays the variables give, X11's first.
std::vector<GivenDisplay> GivenDisplays(bool x11, bool wayland)
{
    std::vector<GivenDisplay> displays;
    if (std::string const name = Variable("DISPLAY"); x11 && !name.empty()) {
        displays.push_back({name, "DISPLAY"});
    }
    if (std::string const name = Variable("WAYLAND_DISPLAY"); wayland && !name.empty()) {
        displays.push_back({name, "WAYLAND_DISPLAY"});
    }
    return displays;
}

std::string OnDisplays(std::vector<GivenDisplay> const& displays, std::string const& reason)
{
    std::string named;
    std::string variables;
    for (GivenDisplay const& display : displays) {
        // Separators go in only once something is there: DISPLAY=:0 with WAYLAND_DISPLAY=wayland-0
        // names both displays joined by "or", and the closing advice is to unset DISPLAY and
        // WAYLAND_DISPLAY.
        named += (named.empty() ? "" : " or ") + ZUtil::Shortened(display.name) + " (" + display.variable + ")";
        variables += (variables.empty() ? "" : " and ") + std::string(display.variable);
    }
    return "no window can be opened on the display " + named + ": " + reason +
           ". Run with --headless to play without a window, or unset " + variables + " to run headless.";
}

std::string ForDriver(std::string const& reason)
{
    return "no window can be opened: " + reason +
           ". Unset SDL_VIDEODRIVER to let SDL take the display's own driver, or run with --headless to play "
           "without a window.";
}

// "SDL's video driver NAME, which SDL_VIDEODRIVER=VALUE asks for"
std::string AskedDriver(std::string const& name)
{
    return "SDL's video driver " + ZUtil::Shortened(name) + ", which SDL_VIDEODRIVER=" +
           ZUtil::Shortened(Variable("SDL_VIDEODRIVER")) + " asks for,";
}

bool SdlHasDriver(std::string const& name)
{
    // SDL lists the drivers it was built with, so a match does not mean that the driver can start
    // here.
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (SameName(name, SDL_GetVideoDriver(i))) {
            return true;
        }
    }
    return false;
}

std::string SdlDrivers()
{
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        list += (list.empty() ? "" : ", ") + std::string(SDL_GetVideoDriver(i));
    }
    return list;
}

// Why none of the displays can be used: X11's reason, and the Wayland
// display's fault where SDL's Wayland driver was kept from it.
std::string WhyNotOn(std::vector<GivenDisplay> const& displays, std::string const& x11Reason,
                     std::optional<std::string> const& waylandFault)
{
    // displays must not be empty. X11's entry comes first, so the back one is Wayland's whenever
    // that display was given. The string_view makes this a comparison of text, not of pointers.
    if (!waylandFault || displays.back().variable != std::string_view("WAYLAND_DISPLAY")) {
        return x11Reason;
    }
    if (displays.size() < 2) {
        return *waylandFault;
    }
    return "at " + ZUtil::Shortened(displays.front().name) + ", " + x11Reason + "; at " +
           ZUtil::Shortened(displays.back().name) + ", " + *waylandFault;
}

} // namespace

std::vector<std::string> AskedVideoDrivers()
{
    std::vector<std::string> names;
    std::string const asked = Variable("SDL_VIDEODRIVER");
    if (asked.empty()) {
        return names;
    }
    std::string::size_type start = 0;
    while (start <= asked.size()) {
        // With no comma left, find answers npos, which min turns into the end of the text. For
        // x11,wayland the first turn takes 0 to 3 and moves start to 4; the second takes 4 to 11
        // and moves start to 12, past the size of 11. A trailing comma yields an empty last name.
        std::string::size_type const end = std::min(asked.find(',', start), asked.size());
        names.push_back(asked.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string VideoNotStartedMessage(std::string const& sdlError, std::optional<std::string> const& waylandFault)
{
    std::vector<std::string> const asked = AskedVideoDrivers();
    // With nothing asked for, SDL may try either driver, so both displays count; otherwise only
    // those whose driver is in the list.
    bool x11 = asked.empty();
    bool wayland = asked.empty();
    std::string known;
    for (std::string const& name : asked) {
        x11 = x11 || SameName(name, "x11");
        wayland = wayland || SameName(name, "wayland");
        if (known.empty() && SdlHasDriver(name)) {
            known = name;
        }
    }
    if (!asked.empty() && known.empty()) {
        return ForDriver("SDL_VIDEODRIVER=" + ZUtil::Shortened(Variable("SDL_VIDEODRIVER")) +
                         " asks for a video driver SDL does not have (it has " + SdlDrivers() + ")");
    }
    std::vector<GivenDisplay> const displays = GivenDisplays(x11, wayland);
    if (displays.empty()) {
        return ForDriver(AskedDriver(known) + " did not start" + Sdl(sdlError));
    }
    if (displays.front().variable == std::string_view("DISPLAY")) {
        // A fault in the X11 name says nothing about Wayland's display, so unless that one has a
        // fault of its own, only the X11 display is named.
        if (std::optional<std::string> const fault = DisplayNameFault(displays.front().name)) {
            return waylandFault ? OnDisplays(displays, WhyNotOn(displays, *fault, waylandFault))
                                : OnDisplays({displays.front()}, *fault);
        }
    }
    return OnDisplays(displays, WhyNotOn(displays, "no display server answers there, or it refused the game" +
                                                       Sdl(sdlError), waylandFault));
}

std::string UnusableWaylandMessage(std::string const& fault)
{
    std::vector<GivenDisplay> const displays = GivenDisplays(false, true);
    if (displays.empty()) {
        // SDL_VIDEODRIVER asks for Wayland with no WAYLAND_DISPLAY: SDL's own default compositor.
        return ForDriver(AskedDriver("wayland") + " cannot use the compositor it would connect to: " + fault);
    }
    return OnDisplays(displays, fault);
}

std::optional<std::string> NoWindowDriverMessage()
{
    char const* const driver = SDL_GetCurrentVideoDriver();
    // The dummy driver's two names: without and with evdev's input.
    if (driver == nullptr || (!SameName(driver, "dummy") && !SameName(driver, "evdev"))) {
        return std::nullopt;
    }
    return ForDriver(AskedDriver(driver) + " shows no window");
}

std::string NoDrawingWindowMessage(std::string const& sdlError)
{
    char const* const driver = SDL_GetCurrentVideoDriver();
    std::string const lacks = "offers no OpenGL window (desktop OpenGL or OpenGL ES 1.1) the game can draw in" + Sdl(sdlError);
    // The driver that started, not the list asked for, picks the display: on x11 only DISPLAY is
    // named, even with WAYLAND_DISPLAY set. A null driver gives no display and so leads to
    // ForDriver.
    std::vector<GivenDisplay> const displays =
        driver != nullptr ? GivenDisplays(SameName(driver, "x11"), SameName(driver, "wayland"))
                          : std::vector<GivenDisplay>{};
    if (displays.empty()) {
        return ForDriver(AskedDriver(driver != nullptr ? driver : "") + " " + lacks);
    }
    return OnDisplays(displays, "it " + lacks);
}

std::string WindowRefusedMessage(std::string const& xError)
{
    // Only X11's driver meets X errors, on the display DISPLAY names.
    return OnDisplays(GivenDisplays(true, false),
                      "its X server refused the game's window (" + ZUtil::Shortened(xError, 200) + ")");
}

} // namespace App
