#pragma once

#include "engine/core/ApplicationStateChangeListener.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/ui/ScreenMotion.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class Camera;
class HUDController;
class InputHelper;
class LevelCompleteController;
class LevelLayer;
class LevelStartController;
class LevelTask;

// The in-level pause menu. Its objects lie on a layer of their own, hidden
// during play. Opening skips the level's physics, pauses every layer but the
// menu's and the input helper's, hides the HUD and slides the menu in;
// closing slides it out and undoes exactly what the opening did. "cancel"
// and "menu" open it, "cancel" closes it, and the application losing the
// focus opens it at once.
class PauseMenuController : public Behaviour<IObject>, public ZEngine::ApplicationStateChangeListener {
public:
    static constexpr float SlideSeconds = 0.15f;

    PauseMenuController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~PauseMenuController() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void OnDeactivated() override;
    // Lays the menu out for the new view: the quit button back in its
    // corner, and an open menu's backdrop and buttons where they belong.
    void OnViewportChanged(ZEngine::ScreenRect& viewport, float scale) override;

    void Open(bool animate);
    void Close(bool animate);
    // Closes at once, then has the HUD restore the level's snapshot.
    void Restart();
    void DisableAutoPause() { m_AutoPauseDisabled = true; }

    bool IsOpen() const { return m_Open; }
    bool IsClosing() const { return m_Closing; }

private:
    std::shared_ptr<LevelLayer> MenuLayer() const;
    bool IsOpeningBlocked() const;
    // Pushes a paused entry onto every layer and remembers which.
    void PauseLayers();
    // Pops exactly the entries PauseLayers pushed.
    void ResumeLayers();
    void ShowMenu(bool show);
    void PlaceElements(float offsetX, float offsetY);
    void FitBackground(Camera const& camera);
    void GiveInitialFocus();

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Input;
    std::weak_ptr<HUDController> m_Hud;
    std::weak_ptr<LevelCompleteController> m_LevelComplete;
    std::weak_ptr<LevelStartController> m_LevelStart;
    bool m_Open = false;
    bool m_AutoPauseDisabled = false;
    std::weak_ptr<Actor> m_Background;
    std::vector<ScreenElement> m_Elements;
    float m_ShowTime = 0.0f;
    bool m_Closing = false;
    float m_HideTime = 0.0f;
    // The layers this menu pushed a paused entry onto, and whether the
    // physics pause and the HUD are its doing; empty while closed.
    std::vector<std::weak_ptr<LevelLayer>> m_PausedLayers;
    bool m_Paused = false;
};

} // namespace App
