#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/physics/BoxPhysicsBehaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;

// A two-state block that is both switch and alternation target: on, a solid
// box; off, no body. The hero landing on it sends its mask to every target
// of the level, itself included.
class AlternatorTouchBlockBehaviour : public BoxPhysicsBehaviour, public IAlternationTarget {
public:
    AlternatorTouchBlockBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                  LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Alternate(unsigned int mask) override;

    bool IsOn() const { return m_On; }
    // False when the actor lacks an "on" or "off" animation: the block then does nothing.
    bool IsWorking() const { return m_OnAnimation && m_OffAnimation; }

protected:
    b2BodyDef CreateBodyDef() override;
    void OnPostStep(ZUtil::TimeStep const& step) override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

private:
    void TurnOn();
    void TurnOff();
    void ShowState();

    bool m_On = false;
    bool m_Touched = false;
    unsigned int m_Mask = 0;
    std::shared_ptr<AnimationInstance> m_OnAnimation;
    std::shared_ptr<AnimationInstance> m_OffAnimation;
    AlternationTargetList m_Targets;
    float m_Timer = 0.1f;
};

} // namespace App
