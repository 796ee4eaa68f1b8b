#pragma once

#include "game/ui/ActionButtons.h"
#include "game/ui/ButtonBaseBehaviour.h"

#include <box2d/box2d.h>

#include <optional>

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

// The pause menu's Quit: placed at start in the top-left corner of the
// visible part of the level, which the menu takes as the button's place
// again after a resize; a press asks the shell to end the program.
class QuitButtonBehaviour : public ButtonBaseBehaviour {
public:
    static constexpr float EdgeInset = 24.0f;

    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    // Where the button belongs in the camera's current view; nothing
    // without its actor or a camera.
    std::optional<b2Vec2> CornerPosition() const;

protected:
    void OnPressed() override;
};

} // namespace App
