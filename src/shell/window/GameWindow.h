#pragma once

#include "shell/window/SDLGLView.h"
#include "shell/window/WindowFit.h"
#include "shell/window/WindowSystem.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;

namespace App {

// The window a run plays in, with the GL view the game draws into, opened
// before the run makes anything: a display the game cannot draw on (an X
// server with no GLX, say) refuses the run as one it cannot reach does,
// with nothing written. The view's context is left current on no thread.
// Needs SDL's video started (WindowVideo), and goes before it.
class GameWindow {
public:
    // Throws DisplayUnreachable, saying why, when the window or its view
    // cannot be made on the display. An X error meanwhile refuses the run
    // there and then (WindowMaking).
    GameWindow(char const* title, WindowOpening const& opening);
    // Closes the view, and the window unless the display was lost (nothing
    // may wait on it). Never waits on the server: the window may have been
    // destroyed from outside.
    ~GameWindow();
    GameWindow(GameWindow const&) = delete;
    GameWindow& operator=(GameWindow const&) = delete;

    SDL_Window* Get() const { return m_Window; }
    SDLGLView& GetView() const { return *m_View; }
    // The size it opened at, in screen coordinates.
    WindowSize GetSize() const { return m_Size; }
    // Hides the window, without waiting on the server as SDL's own hide
    // does (LetSDLHideWithoutWaiting).
    void Hide();
    // Shows the window again if the window manager asked to show it died
    // before it did (WindowShow). Call it now and then while the game runs.
    void KeepShowing(std::chrono::steady_clock::time_point now);

private:
    // Opens the window with a desktop OpenGL context, or where none can be
    // made, an OpenGL ES 1.1 one (saying so).
    void Make(char const* title, WindowOpening const& opening);
    // Opens the window with a context of that kind, in the visual the
    // context draws for; SDL's reason when it cannot, with nothing left open.
    std::optional<std::string> TryMake(char const* title, WindowOpening const& opening, GLContextKind kind);
    std::optional<std::string> Open(char const* title, WindowOpening const& opening);
    // Shows the window made hidden, without waiting on a window manager.
    void Show();
    void Close();
    // Closes what was opened and answers SDL's reason.
    std::string Unmade();

    SDL_Window* m_Window = nullptr;
    std::unique_ptr<SDLGLView> m_View;
    WindowSize m_Size;
    std::unique_ptr<WindowShow> m_Show; // once shown
};

} // namespace App
