#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

class LevelLayer;
class TextObject;

// One entry of the key-binding screen: shows what binding "index" of the
// action "key" holds and, on accept while focused, captures a new key,
// joystick button or axis for it (the action stores it). During a capture
// the focus is cleared, the help layer shows and the screen's back button
// gives up its cancel role; two frames after the capture the focus and the
// cancel role come back. A click on the button starts a capture too.
class ControlsKeyButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    bool IsCapturing() const { return m_Capturing; }

protected:
    void OnPressed() override;

private:
    std::string CaptionText() const;
    void StartCapture();

    InputAction* m_Action = nullptr;
    std::weak_ptr<LevelLayer> m_HelpLayer;
    int m_Index = 0;
    std::weak_ptr<ButtonBaseBehaviour> m_BackButton;
    std::weak_ptr<TextObject> m_Caption;
    bool m_Capturing = false;
    bool m_Clicked = false; // released over the button in this frame's base update
    int m_Frames = 999;
};

} // namespace App
