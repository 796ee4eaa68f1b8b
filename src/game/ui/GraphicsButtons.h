#pragma once

#include "game/objects/TextObject.h"
#include "game/ui/ButtonBaseBehaviour.h"
#include "services/PlatformBridges.h"

#include <string>
#include <vector>

namespace App {

// Picks a window mode from the platform's list; a press or "right" (while
// focused) steps forward, "left" back, wrapping round. The "caption" text
// object shows the choice.
class GfxWindowModeButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    std::string GetWindowMode() const { return m_Current; }
    void CycleWindowMode(int step);

protected:
    void OnPressed() override { CycleWindowMode(1); }

private:
    std::weak_ptr<TextObject> m_Caption;
    std::vector<std::string> m_Modes;
    std::string m_Current;
};

// Picks a display resolution from the platform's list, as the window-mode
// button does, but stopping at either end. The caption reads "W x H".
class GfxResolutionButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    Resolution GetResolution() const { return m_Current; }
    void CycleResolution(int step);

protected:
    void OnPressed() override { CycleResolution(1); }

private:
    void ShowCaption() const;

    std::weak_ptr<TextObject> m_Caption;
    std::vector<Resolution> m_Resolutions;
    Resolution m_Current;
};

} // namespace App
