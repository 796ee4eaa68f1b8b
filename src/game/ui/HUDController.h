#pragma once

#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/core/BufferedInput.h"
#include "game/objects/Behaviour.h"
#include "game/objects/IObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class Actor;
class AnimationInstance;
class AnimationToggleBehaviour;
class InputHelper;
class LevelLayer;
class LevelTask;
class TextObject;

// The level's heads-up display: the coin and jump counters, the objects of its
// layer held against the real screen's edges (anchors), the on-screen
// movement controls of the chosen control scheme (arrows or a d-pad) and the
// d-pad's hit test, the timed switch's countdown (a time text and its backing
// sliding in from the left, an icon flying from the switch into the HUD), and
// the faded restore of the level's last snapshot.
class HUDController : public Behaviour<IObject>, public ZEngine::ApplicationStateChangeListener {
public:
    HUDController(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);
    ~HUDController() override;

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void OnViewportChanged(ZEngine::ScreenRect& viewport, float scale) override;

    // Parked switch items sit this far from their homes.
    static constexpr float SwitchHiddenOffset = -128.0f;
    static constexpr float SwitchSlideSeconds = 0.75f;

    // "collected / total".
    void SetCoinCounter(int collected, int total);
    // The jump count against the smaller of jumpPar and jumpBest.
    void SetJumpCounter(int jumps, int jumpPar, int jumpBest);
    // -1, 0 or +1; the d-pad shows it. Setting the same direction again does nothing.
    void SetDPadDirection(int direction);
    int GetDPadDirection() const { return m_DPadDirection; }
    // -1 or +1 when the pointer lies on the left or right half of the d-pad
    // grown by 16 on every side, else 0; 0 without a d-pad or camera.
    int GetDPadDirection(ZEngine::BufferedInput::Pointer const& pointer) const;
    // The control scheme places the on-screen d-pad (schemes 1 to 3).
    int GetControlScheme() const { return m_ControlScheme; }
    bool IsDPadVisible() const { return m_ControlScheme >= 1 && m_ControlScheme <= 3; }
    bool IsAnalogControl() const { return false; }
    // Asks the level for the faded restore of its last snapshot, once until
    // the restore brings the flag back.
    void StartRestore();
    bool IsRestoring() const { return m_Restoring; }
    // Starts or resets the switch countdown.
    void StartSwitchTimer(b2Vec2 const& switchWorldPosition, float seconds);
    float GetSwitchTimeRemaining() const { return m_SwitchTimeRemaining; }
    bool IsSwitchActive() const { return m_SwitchActive; }
    // Whether a timer switch's countdown has a text to show in.
    bool ShowsSwitchTime() const { return !m_SwitchTimeText.expired(); }
    // Empty once the owner has gone; screens hide and show its layer.
    std::shared_ptr<IObject> GetOwnerObject() const { return GetOwner(); }
    // Hides every actor and text object whose properties anchor it both left and top.
    void HideLeftAndTopAnchors();

private:
    void UpdateLayout();
    void UpdateSwitchTimeText();
    void UpdateSwitchSlide();
    void SetSwitchItemsVisible(bool visible);
    // Takes the item's home when it has none yet or the layout has just
    // placed it, then parks it out of sight.
    void ParkSwitchItem(std::shared_ptr<IObject> const& item, b2Vec2& home,
                        std::shared_ptr<LevelLayer> const& hudLayer, bool laidOut);

    LevelTask* m_Level;
    std::shared_ptr<InputHelper> m_Input;
    int m_ControlScheme = 0;
    std::weak_ptr<TextObject> m_CoinText;
    std::weak_ptr<TextObject> m_JumpText;
    std::weak_ptr<TextObject> m_SwitchTimeText;
    std::weak_ptr<Actor> m_SwitchIcon;
    std::weak_ptr<Actor> m_SwitchBacking;
    std::weak_ptr<Actor> m_DPad;
    std::shared_ptr<AnimationInstance> m_DPadNeutralAnimation;
    std::shared_ptr<AnimationInstance> m_DPadLeftAnimation;
    std::shared_ptr<AnimationInstance> m_DPadRightAnimation;
    std::weak_ptr<AnimationToggleBehaviour> m_LeftArrowToggle;
    std::weak_ptr<AnimationToggleBehaviour> m_RightArrowToggle;
    b2Vec2 m_SwitchTimeHome{0.0f, 0.0f};
    b2Vec2 m_SwitchWorldPosition{0.0f, 0.0f};
    b2Vec2 m_SwitchIconHome{0.0f, 0.0f};
    b2Vec2 m_SwitchBackingHome{0.0f, 0.0f};
    bool m_SwitchHomesTaken = false;
    int m_DPadDirection = 0;
    float m_SwitchTimeRemaining = 0.0f;
    bool m_SwitchActive = false;
    float m_SwitchSlideTime = 999.0f;
    bool m_Restoring = false;
};

} // namespace App
