#pragma once

#include "game/ui/ActionButtons.h"
#include "game/ui/ButtonBaseBehaviour.h"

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
// the level; a press asks the shell to end the program.
class QuitButtonBehaviour : public ButtonBaseBehaviour {
public:
    static constexpr float EdgeInset = 24.0f;

    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    // Moves the button into the corner of the camera's current view.
    void PlaceInCorner();

protected:
    void OnPressed() override;
};

} // namespace App
