#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObject.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;
class LevelTask;

// A two-position switch: in "off" only its upper sensor reacts, in "on" only
// its lower one, and that only to a body coming from below. A solid touch on
// the reacting sensor plays "switch" and sends the switch's mask to every
// alternation target, the switch itself included, so switches sharing a bit
// move together.
class AlternatorSwitchBehaviour : public Behaviour<Actor>, public PhysicsObject, public IAlternationTarget {
public:
    AlternatorSwitchBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Alternate(unsigned int mask) override;

    bool IsOn() const { return m_IsOn; }
    unsigned int GetMask() const { return m_Mask; }

protected:
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

private:
    void SetOn();
    void SetOff();

    LevelTask* m_Level;
    bool m_IsOn = false;
    unsigned int m_Mask = 0;
    b2Fixture* m_LowerSensor = nullptr;
    b2Fixture* m_UpperSensor = nullptr;
    std::shared_ptr<AnimationInstance> m_OnAnimation;
    std::shared_ptr<AnimationInstance> m_OffAnimation;
    bool m_Touched = false;
    AlternationTargetList m_Targets;
};

} // namespace App
