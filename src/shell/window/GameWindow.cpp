#include "shell/window/GameWindow.h"

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/DisplayRefusal.h"
#include "shell/window/WindowVideo.h"
#include "util/EscapedText.h"
#include "util/Log.h"

#include <SDL.h>

#include <optional>
#include <string>

namespace App {

GameWindow::GameWindow(char const* title, WindowOpening const& opening) : m_Size(opening.size)
{
    {
        // A request the X server refuses while the window is made (a colormap
        // for a visual of another screen, say) refuses the run, saying which.
        std::unique_ptr<WindowMaking> const making = WatchWindowMaking();
        Make(title, opening);
        making->Settle(m_Window);
    }
    Show();
}

void GameWindow::Make(char const* title, WindowOpening const& opening)
{
    std::optional<std::string> const desktopRefused = TryMake(title, opening, GLContextKind::DesktopCompatibility);
    if (!desktopRefused) {
        return;
    }
    if (std::optional<std::string> const refused = TryMake(title, opening, GLContextKind::OpenGLES1)) {
        throw DisplayUnreachable(NoDrawingWindowMessage(*refused));
    }
    ZUtil::Log("No desktop OpenGL context could be made for the window (" + ZUtil::Shortened(*desktopRefused, 200) +
               "): the game draws with OpenGL ES 1.1, on which overlays such as MangoHud cannot draw.");
}

std::optional<std::string> GameWindow::TryMake(char const* title, WindowOpening const& opening, GLContextKind kind)
{
    SDLGLView::SetContextAttributes(kind);
    if (std::optional<std::string> refused = Open(title, opening)) {
        return refused;
    }
    try {
        m_View->SetCurrent();
    } catch (std::exception const&) {
        return Unmade();
    }
    std::optional<unsigned long> const visual = VisualTheWindowNeeds(m_Window);
    m_View->ReleaseCurrent();
    if (!visual) {
        return std::nullopt;
    }
    // Made again in the visual its context draws for: SDL picks the same
    // configuration again.
    Close();
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*visual).c_str());
    std::optional<std::string> refused = Open(title, opening);
    SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    return refused;
}

GameWindow::~GameWindow()
{
    m_View.reset();
    // The process may be ending on the display's loss, from another thread:
    // SDL would wait on the dead connection for the window's unmapping.
    if (!IsDisplayLost()) {
        Close();
    }
}

std::optional<std::string> GameWindow::Open(char const* title, WindowOpening const& opening)
{
    int const centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(WindowDisplay));
    m_Window = SDL_CreateWindow(title, opening.position ? opening.position->x : centred,
                                opening.position ? opening.position->y : centred, opening.size.width,
                                opening.size.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (m_Window == nullptr) {
        return Unmade();
    }
    try {
        m_View = std::make_unique<SDLGLView>(m_Window);
    } catch (std::exception const&) {
        return Unmade();
    }
    return std::nullopt;
}

void GameWindow::Show()
{
    // Made hidden, so that SDL never waits for its map: a window manager
    // may die before it maps the window.
    m_Show = ShowWindow(m_Window);
}

void GameWindow::KeepShowing(std::chrono::steady_clock::time_point now)
{
    if (m_Show) {
        m_Show->KeepAsking(now);
    }
}

std::string GameWindow::Unmade()
{
    std::string const why = SDL_GetError();
    Close();
    return why;
}

void GameWindow::Hide()
{
    LetSDLHideWithoutWaiting(m_Window);
    SDL_HideWindow(m_Window);
}

void GameWindow::Close()
{
    m_View.reset();
    if (m_Window != nullptr) {
        // Hidden first, as SDL's destroy would hide it, waiting.
        Hide();
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        m_Show.reset();
    }
}

} // namespace App
