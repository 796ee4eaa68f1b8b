#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct SDL_Window;

namespace App {

class InputScript;

// Shows the shell's two kinds of alert on the main thread. The answer goes to
// the callback, at once or (a scripted answer) never: the script raises it
// itself on its frame.
class AlertPresenter {
public:
    using Answer = std::function<void(bool yes)>;

    virtual ~AlertPresenter() = default;
    // Buttons "No" (the cancel button) and "Yes".
    virtual void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) = 0;
    // Title "Error", one button "OK"; dismissing it answers as a "No" does.
    virtual void ShowError(std::string const& message, Answer const& answer) = 0;
};

// SDL2 message boxes over the game's window. They are modal: the main thread
// waits in them, and with it the frame clock, so the game stands still until
// the player answers.
class SDLAlertPresenter final : public AlertPresenter {
public:
    explicit SDLAlertPresenter(SDL_Window* window) : m_Window(window) {}

    void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) override;
    void ShowError(std::string const& message, Answer const& answer) override;

private:
    SDL_Window* m_Window;
};

// Headless runs: every alert is logged. The n-th yes/no prompt is answered by
// the script's n-th "prompt" line, on that line's frame; a prompt the script
// has no line for is answered "No" at once. Errors are dismissed at once.
class ScriptedAlertPresenter final : public AlertPresenter {
public:
    // The script may be null (no answers scripted).
    explicit ScriptedAlertPresenter(InputScript const* script) : m_Script(script) {}

    void AskYesNo(std::string const& title, std::string const& message, Answer const& answer) override;
    void ShowError(std::string const& message, Answer const& answer) override;

private:
    InputScript const* m_Script;
    std::size_t m_PromptsShown = 0;
};

} // namespace App
