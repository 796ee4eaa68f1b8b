#pragma once

#include <functional>

namespace App {

// Whether the desktop's screensaver may start. It is held off while the game
// is active (a player on a keyboard or a game controller may not touch the
// mouse for minutes) and while the game asks for the screen to stay on (a
// scene that plays without input); otherwise the desktop decides. Main
// thread only.
class IdleTimer {
public:
    // Called with true to hold the screensaver off, false to allow it, on
    // every change (and once at the first decision). Empty: only recorded.
    using Apply = std::function<void(bool inhibit)>;

    explicit IdleTimer(Apply apply = {});

    // The game's request: enabled (true) lets the screen sleep.
    void SetIdleTimerEnabled(bool enabled);
    // Whether the application is active.
    void SetActive(bool active);

    bool IsInhibited() const { return m_Inhibited; }

    // SDL2's screensaver switch.
    static Apply SDLScreenSaver();

private:
    void Resolve();

    Apply m_Apply;
    bool m_Active = false;
    bool m_KeepScreenOn = false;
    bool m_Inhibited = false;
    bool m_Decided = false;
};

} // namespace App
