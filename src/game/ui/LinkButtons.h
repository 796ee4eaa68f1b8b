#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

#include <string>

namespace App {

// Opens its "url" in the desktop's browser, first asking with a yes/no
// prompt when "promptTitle" or "promptMessage" is given. Disabled without a url.
class WebLinkButtonBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;

protected:
    void OnPressed() override;

private:
    std::string m_Url;
    std::string m_PromptTitle;
    std::string m_PromptMessage;
};

// Asks, then erases all saved progress and settings and restarts the game.
class ResetButtonBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void DoReset();

protected:
    void OnPressed() override;

private:
    std::string m_PromptTitle;
    std::string m_PromptMessage;
};

} // namespace App
