#include "shell/window/WindowForeground.h"

#include "shell/app/AppDelegate.h"

#include <SDL.h>

#include <utility>

namespace App {

namespace {

// A change that came with no event is caught this late at most.
constexpr auto LookAgain = std::chrono::seconds(1);

} // namespace

WindowForeground::WindowForeground(SDL_Window* window)
    : m_Mapping(WatchWindowMapping(window)), m_Seen(m_Mapping->IsSeen())
{
}

void WindowForeground::Note(SDL_Event const& event)
{
    WindowNews const news = m_Mapping->Read(event);
    switch (news) {
    case WindowNews::Nothing: break;
    case WindowNews::Unmapped: m_Unmapped = true; break;
    case WindowNews::StateChanged: break;
    case WindowNews::Exposed: m_Exposed = true; return;
    case WindowNews::FocusLost: m_FocusLost = true; break;
    case WindowNews::FocusLostWithTheUnmap: break;
    case WindowNews::FocusGained:
        m_FocusLost = false;
        m_FocusLossHolds = false;
        break;
    }
    // SDL's word (a minimise, a restore) is worth asking the display about.
    m_Changed = m_Changed || news != WindowNews::Nothing || event.type == SDL_WINDOWEVENT;
}

void WindowForeground::Settle(AppDelegate& shell, std::chrono::steady_clock::time_point now)
{
    if (m_Changed || now >= m_NextLook) {
        Look(shell, now);
    }
    // After the move: a game that plays draws its next frame anyway.
    if (std::exchange(m_Exposed, false)) {
        shell.RedrawPicture();
    }
}

void WindowForeground::Look(AppDelegate& shell, std::chrono::steady_clock::time_point now)
{
    m_Changed = false;
    m_NextLook = now + LookAgain;
    m_Seen = m_Mapping->IsSeen();
    // A loss holds when the window was on the screen across it: one that
    // came with the window's unmap (whose focus then fell back to no window)
    // goes with the window's return.
    bool const wasSeen = m_Standing != Standing::Background || m_Covered;
    if (std::exchange(m_FocusLost, false) && m_Seen && wasSeen && !WasUnmapped()) {
        m_FocusLossHolds = true;
        m_LostUnderAManager = m_Mapping->ManagerRuns();
        m_Mapping->NoteWhereTheFocusWent();
    }
    m_Unmapped = false;
    bool const focused = m_Mapping->HasFocus();
    if (m_FocusLossHolds && (focused || IsLossLeftBehind())) {
        m_FocusLossHolds = false;
    }
    // Wholly under other windows, and with the keys going elsewhere, the
    // window cannot be seen either, whatever holds of a focus loss (a
    // manager that has gone leaves none behind). A cover alone does not put
    // away one that has the focus: the player who gave it the keys means it.
    m_Covered = m_Seen && !focused && m_Mapping->IsCovered();
    bool const paused = m_FocusLossHolds || m_Mapping->IsLocked();
    MoveTo(!m_Seen || m_Covered ? Standing::Background : paused ? Standing::Paused : Standing::Playing, shell);
}

bool WindowForeground::IsLossLeftBehind() const
{
    // The manager's doing (a shade, say), with its windows gone and the focus
    // with them: nobody is left to give the focus back. A window of another
    // client's that took the focus and outlives the manager (a terminal put
    // over the game) stands for the player's choice, wherever the focus fell
    // as the manager ended.
    return m_LostUnderAManager && m_Seen && !m_Mapping->ManagerRuns() && !m_Mapping->IsFocusElsewhere() &&
           m_Mapping->IsWhereTheFocusWentGone();
}

bool WindowForeground::WasUnmapped() const
{
    // An unmap read from the server (while it was asked just now) but not
    // handed on by SDL yet counts too.
    return m_Unmapped || m_Mapping->IsUnmapQueued();
}

void WindowForeground::MoveTo(Standing standing, AppDelegate& shell)
{
    if (standing == m_Standing) {
        return;
    }
    m_Standing = standing;
    switch (standing) {
    case Standing::Starting: break;
    case Standing::Background: shell.ApplicationDidEnterBackground(); break;
    case Standing::Paused:
        if (shell.IsActive()) {
            shell.ApplicationWillResignActive();
        }
        break;
    case Standing::Playing:
        if (!shell.IsActive()) {
            shell.ApplicationDidBecomeActive();
        }
        break;
    }
}

} // namespace App
