/*
 * Two presenters turn a question or an error into a callback with a yes or no. The SDL one blocks
 * in a message box and calls back before it returns; the scripted one shows nothing, logs the text
 * and looks for a matching prompt event in the input script. Errors answer false in both.
 */
#include "shell/Alerts.h"

#include "engine/util/Log.h"
#include "shell/InputScript.h"

#include <SDL.h>

namespace App {

namespace {

// Button ids; the cancel button is the "No" of a prompt and the "OK" of an error.
constexpr int CancelButton = 0;
constexpr int OtherButton = 1;

// Shows the box and answers the id of the pressed button; closing the box
// without a button, or a box that cannot be shown, counts as the cancel button.
int ShowBox(SDL_Window* window, Uint32 kind, char const* title, std::string const& message,
            SDL_MessageBoxButtonData const* buttons, int buttonCount)
{
    SDL_MessageBoxData data{};
    data.flags = kind;
    data.window = window;
    data.title = title;
    data.message = message.c_str();
    data.numbuttons = buttonCount;
    data.buttons = buttons;
    // SDL leaves -1 here when the box is closed without a button, which the last line turns into
    // the cancel button.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        ZUtil::Log(std::string("An alert could not be shown: ") + SDL_GetError());
        return CancelButton;
    }
    return pressed == OtherButton ? OtherButton : CancelButton;
}

} // namespace

void SDLAlertPresenter::AskYesNo(std::string const& title, std::string const& message, Answer const& answer)
{
    // Escape picks "No" and Return picks "Yes".
    SDL_MessageBoxButtonData const buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, CancelButton, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, OtherButton, "Yes"},
    };
    int const pressed = ShowBox(m_Window, SDL_MESSAGEBOX_INFORMATION, title.c_str(), message, buttons, 2);
    answer(pressed == OtherButton);
}

void SDLAlertPresenter::ShowError(std::string const& message, Answer const& answer)
{
    ZUtil::Log("Error: " + message);
    SDL_MessageBoxButtonData const buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, CancelButton, "OK"},
    };
    // The result is ignored, since the one button and a failure both mean dismissed.
    ShowBox(m_Window, SDL_MESSAGEBOX_ERROR, "Error", message, buttons, 1);
    answer(false);
}

void ScriptedAlertPresenter::AskYesNo(std::string const& title, std::string const& message, Answer const& answer)
{
    // Each prompt takes the next index, whether or not the script has an answer for it.
    std::size_t const index = m_PromptsShown++;
    std::size_t seen = 0;
    if (m_Script != nullptr) {
        for (ScriptEvent const& event : m_Script->GetEvents()) {
            // The kind is tested first, so seen counts prompt events only. For the second prompt
            // (index 1), the first prompt event compares 0 and is skipped, the second compares 1
            // and matches.
            if (event.kind != ScriptEvent::Kind::Prompt || seen++ != index) {
                continue;
            }
            ZUtil::Log("Prompt: " + title + ": " + message + " (the script answers " +
                       (event.yes ? "yes" : "no") + " on frame " + std::to_string(event.frame) + ")");
            return;
        }
    }
    ZUtil::Log("Prompt: " + title + ": " + message + " (answered no)");
    answer(false);
}

void ScriptedAlertPresenter::ShowError(std::string const& message, Answer const& answer)
{
    ZUtil::Log("Error: " + message);
    answer(false);
}

} // namespace App
