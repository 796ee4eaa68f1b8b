#pragma once

#include "shell/window/WindowSystemObjects.h"

#include <chrono>

struct SDL_Window;
struct _XDisplay;

namespace App {

// SDL shows an X11 window by mapping it and then waiting for the server's
// MapNotify, with no end. Under a window manager the map is only a request
// the server passes on to it, and a manager that dies before it maps the
// window leaves the request unanswered: SDL would wait for good, in a call no
// quit signal ends. This shows the window with no wait, and asks again while
// the window was never mapped and the manager asked has gone. Main thread.
class X11WindowShow final : public WindowShow {
public:
    // Shows the window; false, doing nothing, when it is not an X11 one.
    bool Show(SDL_Window* window);
    // Until the window is first mapped: asks again when no manager is left
    // to answer (the server then maps it) or another has taken the screen
    // over. Asks the server at most every tenth of a second.
    void KeepAsking(std::chrono::steady_clock::time_point now) override;

private:
    void Ask();

    _XDisplay* m_Display = nullptr;
    unsigned long m_Window = 0;
    unsigned long m_Root = 0;
    int m_Screen = 0;
    unsigned long m_AskedManager = 0; // the manager selection's owner when last asked
    bool m_Asking = false;
    std::chrono::steady_clock::time_point m_NextLook{};
};

} // namespace App
