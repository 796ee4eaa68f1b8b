#pragma once

#include "game/behaviours/switches/AlternationTarget.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace App {

class AnimationInstance;

// A field of spikes over an actlet matrix. While extended, any actor whose
// body begins to touch it is hurt (the player) or killed (an enemy). With an
// alternation mask it extends and retracts, each cell playing "open" or
// "close" before it settles on its idle or "off" look; the idle look runs as
// a wave across the field.
class SpikeGroupBehaviour : public BoxGroupPhysicsBehaviour, public IAlternationTarget {
public:
    using InstanceList = std::vector<std::shared_ptr<AnimationInstance>>;

    SpikeGroupBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    void Update(ZUtil::TimeStep const& ts) override;
    void Alternate(unsigned int mask) override;

    bool IsExtended() const { return m_Extended; }

protected:
    void OnBeginContact(bool side, b2Contact* contact) override;

private:
    // Empty for a cell the list has no entry for (a group without per-cell looks).
    static std::shared_ptr<AnimationInstance> At(InstanceList const& list, int cell);
    bool HasCellLooks() const { return !m_IdleAnimations.empty(); }

    unsigned int m_Mask = 0;
    bool m_Extended = true;
    InstanceList m_IdleAnimations;
    InstanceList m_OffAnimations;
    InstanceList m_OpenAnimations;
    InstanceList m_CloseAnimations;
};

} // namespace App
