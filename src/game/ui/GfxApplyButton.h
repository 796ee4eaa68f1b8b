#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

// Applies the graphics screen's picks: the resolution and window-mode
// buttons' current choices go to the platform together, read at the press.
// A screen without either chooser makes the press do nothing.
class GfxApplyButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

protected:
    void OnPressed() override;
};

} // namespace App
