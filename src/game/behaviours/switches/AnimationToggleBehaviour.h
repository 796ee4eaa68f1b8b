#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class LevelTask;

// Two looks, "on" and "off", switched by whoever holds the toggle (the HUD's
// direction arrows). Asking for the look already shown changes nothing.
class AnimationToggleBehaviour : public Behaviour<Actor> {
public:
    AnimationToggleBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    // Starts showing "off" from its beginning.
    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    // Only the flag: the actor brings back its own current animation.
    void RestoreState(SaveStateScope& scope) override;

    void TurnOn();
    void TurnOff();
    bool IsOn() const { return m_IsOn; }

private:
    void Show(std::shared_ptr<AnimationInstance> const& instance);

    std::shared_ptr<AnimationInstance> m_OnAnimation;
    std::shared_ptr<AnimationInstance> m_OffAnimation;
    bool m_IsOn = false;
};

} // namespace App
