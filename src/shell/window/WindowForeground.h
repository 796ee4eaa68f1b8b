#pragma once

#include "shell/window/WindowSystem.h"

#include <chrono>
#include <memory>

struct SDL_Window;
union SDL_Event;

namespace App {

class AppDelegate;

// Whether the game plays: only while its window can be seen and no focus
// loss that paused it still holds. Worked out after each batch of events
// from what the display says now, not from the last event: on X11 the
// server's word on the window and the marks of a window manager that runs
// now, since SDL reports nothing of a window a manager moves into or out of
// its frame, and a stale flag of its own may swallow a minimise; elsewhere
// SDL's flags (WindowMapping).
//
// A window that cannot be seen (minimised, say, or wholly off the screen)
// puts the game in the background. A focus loss while the window can be
// seen pauses it until the window has the focus again; one that comes with
// the window's unmap (a manager that leaves, iconifies or is replaced drops
// the focus so) pauses nothing past the window's return, and one under a
// manager that has gone since, with the focus on no other window and the
// window it went to gone too (the manager's own), nothing once no manager
// runs. A window that other windows cover wholly and that has not the focus
// cannot be seen either, with a manager or without. A screen locker pauses
// it while it locks. The game starts playing only once its window can be
// seen. A window that lost its picture while the game does not play has it
// drawn again. Main thread.
class WindowForeground {
public:
    // Looks at the window once: whether it can be seen is known from here on.
    explicit WindowForeground(SDL_Window* window);

    // Notes an event of the batch being handled, in the order they came.
    void Note(SDL_Event const& event);
    // After the batch, so that the server is asked once its events are in;
    // and now and then without one, in case a change came with none (a
    // manager that died leaves its marks behind with no word). Moves the
    // game to where the facts put it; the first call starts it playing
    // when its window can be seen.
    void Settle(AppDelegate& shell, std::chrono::steady_clock::time_point now);
    // Whether the window could be seen when last looked at.
    bool IsSeen() const { return m_Seen; }

private:
    enum class Standing { Starting, Playing, Paused, Background };

    void Look(AppDelegate& shell, std::chrono::steady_clock::time_point now);
    // Whether the window was unmapped since the last settle, as far as the
    // events read from the server tell.
    bool WasUnmapped() const;
    // Whether the held focus loss was left behind by a manager that has
    // gone, with the window seen, the focus on no other window and the
    // window it went to gone.
    bool IsLossLeftBehind() const;
    void MoveTo(Standing standing, AppDelegate& shell);

    std::unique_ptr<WindowMapping> m_Mapping;
    Standing m_Standing = Standing::Starting;
    bool m_Seen = false;
    bool m_Changed = true;
    std::chrono::steady_clock::time_point m_NextLook{};
    bool m_FocusLost = false;     // since the last settle
    bool m_Unmapped = false;      // since the last settle
    bool m_Exposed = false;       // since the last settle
    bool m_Covered = false;       // at the last look: wholly covered, and without the focus
    bool m_FocusLossHolds = false;
    bool m_LostUnderAManager = false; // the held loss came while a manager ran
};

} // namespace App
