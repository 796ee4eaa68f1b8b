#pragma once

#include "game/physics/CirclePhysicsBehaviour.h"

#include <cstdint>
#include <memory>

namespace App {

class ParticleEffect;
class RuxPlayerBehaviour;

// An item the player picks up by touching it: its circle body becomes a
// kinematic sensor; after the step of the touch the item is hidden, its
// physics switched off, the subclass gives its reward and the "effect"
// bursts on the spot. Whether it was collected lives in the actor's
// visibility and the physics-active flag, which both come back with a snapshot.
class CollectableObjectBehaviour : public CirclePhysicsBehaviour {
public:
    CollectableObjectBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void RestoreState(SaveStateScope& scope) override;

    // Empty when the level had no player at start or it is gone.
    std::shared_ptr<RuxPlayerBehaviour> GetPlayer() const { return m_Player.lock(); }

protected:
    void OnBeginContact(bool side, b2Contact* contact) override;
    // The reward, once per collection, after the item is hidden and before the burst.
    virtual void OnCollected() = 0;
    void PlayCollectedSound();

private:
    void Collect();

    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    std::weak_ptr<ParticleEffect> m_Effect;
    std::weak_ptr<CollectableObjectBehaviour> m_Self;
    // A collection is queued and has not run: more contacts of the same step
    // (several fixtures, several sub-steps) must not reward again.
    bool m_CollectQueued = false;
};

// Raises the player's top speed by "speedBonus" pixels per second.
class SpeedPotionBehaviour : public CollectableObjectBehaviour {
public:
    using CollectableObjectBehaviour::CollectableObjectBehaviour;
    void OnStart() override;

protected:
    void OnCollected() override;

private:
    float m_SpeedBonus = 32.0f;
};

// Marks the level's salamander as found.
class CollectableSalamanderBehaviour : public CollectableObjectBehaviour {
public:
    using CollectableObjectBehaviour::CollectableObjectBehaviour;

protected:
    void OnCollected() override;
};

// Puts the player under the untobo potion; nothing at all without a player.
class UntoboPotionBehaviour : public CollectableObjectBehaviour {
public:
    using CollectableObjectBehaviour::CollectableObjectBehaviour;

protected:
    void OnCollected() override;
};

} // namespace App
