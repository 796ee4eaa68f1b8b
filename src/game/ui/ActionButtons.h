#pragma once

#include "game/ui/ButtonBaseBehaviour.h"

namespace App {

class PauseMenuController;

// The results screen's Continue: the level's "nextLevelToShow" (or
// "nextLevel") behind a fade.
class LevelCompleteContinueButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

protected:
    void OnPressed() override;
};

// The results screen's Restart: the running level again from its file.
class LevelCompleteRestartButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

protected:
    void OnPressed() override;
};

// The pause menu's Restart; hidden on the desktop when "hideOnDesktop" says so.
class PauseRestartBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

protected:
    void OnPressed() override;

private:
    std::weak_ptr<PauseMenuController> m_PauseMenu;
};

// The HUD's menu button that opens the pause menu; hidden on the desktop.
class HUDMenuBehaviour : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

protected:
    void OnPressed() override;

private:
    std::weak_ptr<PauseMenuController> m_PauseMenu;
};

// The fade every menu level change uses: opaque black, 0.35 s each way.
void LoadMenuLevel(LevelTask& level, std::uint64_t levelId, float fadeOut = 0.35f);

} // namespace App
