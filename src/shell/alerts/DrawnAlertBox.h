#pragma once

#include <SDL.h>

#include <string>

namespace App {

// A message box the box program draws itself, where SDL's cannot be shown:
// SDL's X11 box draws with the X server's core fonts, which a server may
// lack (a desktop without Debian's xfonts-base, Xvfb -fp built-ins), and then
// tries zenity; SDL's Wayland box is zenity's alone. This one is an SDL window
// drawn on SDL's window surface (on Wayland, through SDL's renderer),
// its text in a TrueType font (the Vera the game depends on) rasterised by
// FreeType: the same title, text and buttons, laid out left to right; Enter
// presses the return key's button, Esc the escape key's, and the mouse any.
// The box fits within room (its width and height in pixels), buttons and
// all: a line of its text wider than the room is broken, and a text taller
// cut, its last lines a mark saying how many are not shown (and that the
// game's output has them all, where inTheOutput says it does).
// Returns the id of the button pressed, or -1 when the box was closed
// without one; throws std::runtime_error, saying why, when it cannot be
// shown. SDL's video must be started.
int ShowDrawnAlertBox(SDL_MessageBoxData const& data, std::string const& fontPath, float scale, SDL_Point room,
                      bool inTheOutput);

} // namespace App
