#pragma once

#include "game/ui/ActionButtons.h"
#include "game/ui/ButtonBaseBehaviour.h"

#include <box2d/box2d.h>

#include <optional>
#include <string>

namespace App {

// The pause menu's Resume: closes the menu with its slide; the game runs on
// once the slide is done.
class PauseResumeBehaviour : public PauseMenuButton {
public:
    using PauseMenuButton::PauseMenuButton;

protected:
    bool HidesOnDesktop() const override { return false; }
    void OnPressed() override;
};

// The pause menu's Quit: placed at start, and again whenever the menu lays
// itself out after a resize, in the top-left corner of the visible part of
// the level. A press asks first with a yes/no prompt ("promptTitle",
// "promptMessage"); only Yes asks the shell to end the program, since a
// press made by habit must not end a session.
class QuitButtonBehaviour : public ButtonBaseBehaviour {
public:
    static constexpr float EdgeInset = 16.0f;
    static constexpr char const* DefaultPromptTitle = "Quit";
    static constexpr char const* DefaultPromptMessage = "Leave the game?";

    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    // Where the button belongs in the camera's current view; nothing
    // without its actor or a camera.
    std::optional<b2Vec2> CornerPosition() const;

protected:
    void OnPressed() override;

private:
    std::string m_PromptTitle;
    std::string m_PromptMessage;
};

} // namespace App
