#pragma once

struct SDL_Window;
union SDL_Event;

namespace App {

// The X server's own word on whether the window is mapped. SDL reports an
// unmap and a map of the window as hidden (minimised) and shown (restored),
// except when it finds the unmap to be one step of a reparent: then it
// reports neither. A window manager that starts, leaves or is replaced moves
// the window into or out of its frame that way, so the window goes and comes
// back with no word from SDL of either, while the focus loss that comes with
// it is passed on. The raw events SDL forwards when asked tell of every unmap.
class X11WindowMapping {
public:
    // Asks SDL for the raw X events; watches nothing on other video drivers.
    explicit X11WindowMapping(SDL_Window* window);

    // Whether the event is the server's word that the window was unmapped or
    // mapped.
    bool IsMapChange(SDL_Event const& event) const;
    // Whether the window can be seen now: mapped, and every window it sits in
    // too. Asks the server; false when the window is gone or not an X one.
    bool CanBeSeen() const;

private:
    void* m_Display = nullptr; // Xlib's Display, kept out of this header
    unsigned long m_Window = 0;
};

} // namespace App
