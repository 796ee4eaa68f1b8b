#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObject.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class HUDController;
class LevelTask;

// A pressure switch with a time limit: a solid touch sends its mask, starts
// the HUD's countdown, and after "Time" seconds sends the mask again so the
// targets flip back. A touch while it runs restarts the countdown without
// another flip. A sender only.
class AlternatorTimerSwitchBehaviour : public Behaviour<Actor>, public PhysicsObject {
public:
    static constexpr float OnLookTime = 0.2f;

    AlternatorTimerSwitchBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                   LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;

    bool IsActive() const { return m_Active; }
    float GetElapsed() const { return m_Elapsed; }

protected:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

private:
    void Activate();
    void Deactivate();
    void Show(std::shared_ptr<AnimationInstance> const& instance);

    LevelTask* m_Level;
    bool m_Active = false;
    float m_Elapsed = 0.0f;
    float m_SwitchTime = 0.0f;
    unsigned int m_Mask = 0;
    b2Fixture* m_SensorFixture = nullptr;
    std::shared_ptr<AnimationInstance> m_OnAnimation;
    std::shared_ptr<AnimationInstance> m_OffAnimation;
    bool m_Touched = false;
    AlternationTargetList m_Targets;
    std::weak_ptr<HUDController> m_Hud;
};

} // namespace App
