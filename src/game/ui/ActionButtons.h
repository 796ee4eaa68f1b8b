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

// A button that acts on the level's pause menu: it finds the menu at start,
// hides itself on the desktop when hidesOnDesktop says so, and keeps nothing
// in the level's snapshot.
class PauseMenuButton : public ButtonBaseBehaviour {
public:
    using ButtonBaseBehaviour::ButtonBaseBehaviour;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

protected:
    virtual bool HidesOnDesktop() const = 0;
    std::shared_ptr<PauseMenuController> GetPauseMenu() const { return m_PauseMenu.lock(); }

private:
    std::weak_ptr<PauseMenuController> m_PauseMenu;
};

// The pause menu's Restart; hidden on the desktop when "hideOnDesktop" says so.
class PauseRestartBehaviour : public PauseMenuButton {
public:
    using PauseMenuButton::PauseMenuButton;

protected:
    bool HidesOnDesktop() const override;
    void OnPressed() override;
};

// The HUD's menu button that opens the pause menu; always hidden on the desktop.
class HUDMenuBehaviour : public PauseMenuButton {
public:
    using PauseMenuButton::PauseMenuButton;

protected:
    bool HidesOnDesktop() const override { return true; }
    void OnPressed() override;
};

// The fade every menu level change uses: opaque black, 0.35 s each way.
void LoadMenuLevel(LevelTask& level, std::uint64_t levelId, float fadeOut = 0.35f);

} // namespace App
