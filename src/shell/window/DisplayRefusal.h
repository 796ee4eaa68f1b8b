#pragma once

#include <optional>
#include <string>
#include <vector>

namespace App {

// What a window run says when the display it is given cannot show the game:
// the display (or the variable at fault) by name, what is wrong or missing
// there, and how to play all the same. Each reads the variables that name
// the display and the driver (DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER) and
// asks SDL, or the X server, what they do not say.

// The video drivers SDL_VIDEODRIVER names (SDL takes a list, separated by
// commas); none when it is unset or empty.
std::vector<std::string> AskedVideoDrivers();

// SDL's video did not start, with SDL's reason: SDL_VIDEODRIVER names no
// driver SDL has, or names one that does not start; the display's name is
// malformed, or names a screen its server does not have; or no server
// answers there. waylandFault: why SDL's Wayland driver was kept from the
// Wayland display, when it was (WaylandDisplayFault).
std::string VideoNotStartedMessage(std::string const& sdlError,
                                   std::optional<std::string> const& waylandFault = std::nullopt);

// The Wayland display cannot be used, for the fault given
// (WaylandDisplayFault), and no other driver is left to try.
std::string UnusableWaylandMessage(std::string const& fault);

// The message when the video driver SDL started shows no window at all
// (its dummy driver); none for the others.
std::optional<std::string> NoWindowDriverMessage();

// The window, or its OpenGL ES context, could not be made with the video
// driver SDL started (an X server with no GLX, say), with SDL's reason.
std::string NoDrawingWindowMessage(std::string const& sdlError);

// The X server refused a request made while the window was made, with the
// first error in words.
std::string WindowRefusedMessage(std::string const& xError);

} // namespace App
