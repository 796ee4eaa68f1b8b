#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class AnimationInstance;

// A block of actlet cells that is solid and shows "on", or absent (body
// disabled) and shows "off", and changes over at each alternation that
// meets its mask.
class AlternatorBlockBehaviour : public BoxGroupPhysicsBehaviour, public IAlternationTarget {
public:
    AlternatorBlockBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Alternate(unsigned int mask) override;

    bool IsOn() const { return m_IsOn; }
    unsigned int GetMask() const { return m_Mask; }

private:
    void SetOn();
    void SetOff();
    // Every cell shows the instance; the body is left alone.
    void ShowOnCells(std::shared_ptr<AnimationInstance> const& instance);

    bool m_IsOn = false;
    unsigned int m_Mask = 0;
    std::shared_ptr<AnimationInstance> m_OnAnimation;
    std::shared_ptr<AnimationInstance> m_OffAnimation;
};

} // namespace App
