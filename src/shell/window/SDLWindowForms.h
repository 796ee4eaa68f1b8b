#pragma once

#include "shell/window/WindowSystemObjects.h"

#include <string>

namespace App {

// The window system's forms where the window is no X11 one (Wayland, or
// another of SDL's drivers): SDL's own calls and flags.

// Shown by SDL's own call (ShowWindow): nothing to ask again.
class SDLWindowShow final : public WindowShow {
public:
    void KeepAsking(std::chrono::steady_clock::time_point /*now*/) override {}
};

// Draws into the window's own framebuffer, all of it.
class SDLWindowDrawing final : public WindowDrawing {
public:
    explicit SDLWindowDrawing(SDL_Window* window) : m_Window(window) {}

    void MakeCurrent(SDL_GLContext context) override;
    void Release() override;
    bool Present() override;
    DrawnArea Fit(int width, int height) override { return {0, 0, width, height}; }

private:
    SDL_Window* m_Window;
};

// SDL's word alone: its window events, and its flags for whether the window
// is seen (neither minimised nor hidden) and has the focus.
class SDLWindowMapping final : public WindowMapping {
public:
    explicit SDLWindowMapping(SDL_Window* window) : m_Window(window) {}

    WindowNews Read(SDL_Event const& event) override;
    bool IsSeen() const override;
    bool HasFocus() const override;
    bool IsFocusElsewhere() const override { return false; }
    void NoteWhereTheFocusWent() override {}
    bool IsWhereTheFocusWentGone() const override { return false; }
    // SDL tells of no manager: one is taken to run, so that no loss is
    // thought left behind by one that went.
    bool ManagerRuns() const override { return true; }
    // SDL tells of no other window, nor of another client's grab.
    bool IsCovered() const override { return false; }
    bool IsLocked() const override { return false; }
    bool IsUnmapQueued() const override { return false; }

private:
    SDL_Window* m_Window;
};

// Throws ZUtil::OpenGLESException saying that SDL's step failed, and why.
[[noreturn]] void ThrowSDLFailure(std::string const& step);

} // namespace App
