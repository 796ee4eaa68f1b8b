#include "shell/window/WindowForeground.h"

#include "shell/app/AppDelegate.h"

#include <SDL.h>

#include <utility>

namespace App {

namespace {

// A change that came with no event is caught this late at most.
constexpr auto LookAgain = std::chrono::seconds(1);

} // namespace

WindowForeground::WindowForeground(SDL_Window* window) : m_Window(window), m_X11(window), m_Seen(IsSeenNow()) {}

void WindowForeground::Note(SDL_Event const& event)
{
    bool const sdlWord = event.type == SDL_WINDOWEVENT;
    if (m_X11.IsWatching()) {
        X11WindowNews const news = m_X11.Read(event);
        switch (news) {
        case X11WindowNews::Nothing: break;
        case X11WindowNews::Unmapped: m_Unmapped = true; break;
        case X11WindowNews::StateChanged: break;
        case X11WindowNews::Exposed: m_Exposed = true; return;
        case X11WindowNews::FocusLost: m_FocusLost = true; break;
        case X11WindowNews::FocusLostWithTheUnmap: break;
        case X11WindowNews::FocusGained:
            m_FocusLost = false;
            m_FocusLossHolds = false;
            break;
        }
        // SDL's word (a minimise, a restore) is worth asking the server about.
        m_Changed = m_Changed || news != X11WindowNews::Nothing || sdlWord;
        return;
    }
    if (!sdlWord) {
        return;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED: m_Exposed = true; return;
    case SDL_WINDOWEVENT_FOCUS_LOST: m_FocusLost = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_FocusLost = false;
        m_FocusLossHolds = false;
        break;
    default: break;
    }
    m_Changed = true;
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
    m_Seen = IsSeenNow();
    // A loss holds when the window was seen across it: one that came with
    // the window's unmap (whose focus then fell back to no window) goes with
    // the window's return.
    bool const wasSeen = m_Standing != Standing::Background;
    if (std::exchange(m_FocusLost, false) && m_Seen && wasSeen && !WasUnmapped()) {
        m_FocusLossHolds = true;
    }
    m_Unmapped = false;
    if (m_FocusLossHolds && HasFocus()) {
        m_FocusLossHolds = false;
    }
    MoveTo(!m_Seen ? Standing::Background : m_FocusLossHolds ? Standing::Paused : Standing::Playing, shell);
}

bool WindowForeground::IsSeenNow() const
{
    if (m_X11.IsWatching()) {
        return CanBeSeen(m_X11.State());
    }
    return (SDL_GetWindowFlags(m_Window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool WindowForeground::HasFocus() const
{
    if (m_X11.IsWatching()) {
        return m_X11.HasFocus();
    }
    return (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool WindowForeground::WasUnmapped() const
{
    // An unmap read from the server (while it was asked just now) but not
    // handed on by SDL yet counts too.
    return m_Unmapped || m_X11.IsUnmapQueued();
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
