#pragma once

struct SDL_Window;

namespace App {

// SDL tells of a failed Wayland connection (the compositor ended, or closed
// the game's connection) only by a quit event, which would end the game as a
// quit does, with status 0, its shutdown waiting on a display that is gone.
// On a Wayland window, that quit with the connection in error ends the
// process on the display's loss instead (EndProcessOnWaylandDisplayLoss),
// from the thread that met it. Nothing on other video drivers. Call it with
// SDL's video started; it watches the last window given.
void WatchWaylandWindow(SDL_Window* window);

} // namespace App
