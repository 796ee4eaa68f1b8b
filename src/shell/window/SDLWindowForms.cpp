#include "shell/window/SDLWindowForms.h"

#include "util/Exceptions.h"

#include <SDL.h>

namespace App {

void ThrowSDLFailure(std::string const& step)
{
    throw ZUtil::OpenGLESException("SDL: " + step + " failed: " + SDL_GetError());
}

void SDLWindowDrawing::MakeCurrent(SDL_GLContext context)
{
    if (SDL_GL_MakeCurrent(m_Window, context) != 0) {
        ThrowSDLFailure("making the context current");
    }
    // The frame clock paces the game; a swap that waits for the display
    // would pace it twice.
    SDL_GL_SetSwapInterval(0);
}

void SDLWindowDrawing::Release() { SDL_GL_MakeCurrent(m_Window, nullptr); }

bool SDLWindowDrawing::Present()
{
    SDL_GL_SwapWindow(m_Window);
    return true;
}

WindowNews SDLWindowMapping::Read(SDL_Event const& event)
{
    if (event.type != SDL_WINDOWEVENT) {
        return WindowNews::Nothing;
    }
    switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED: return WindowNews::Exposed;
    case SDL_WINDOWEVENT_FOCUS_LOST: return WindowNews::FocusLost;
    case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowNews::FocusGained;
    // A minimise, a restore, a show or a hide: worth looking at the flags again.
    default: return WindowNews::StateChanged;
    }
}

bool SDLWindowMapping::IsSeen() const
{
    return (SDL_GetWindowFlags(m_Window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool SDLWindowMapping::HasFocus() const { return (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_INPUT_FOCUS) != 0; }

} // namespace App
