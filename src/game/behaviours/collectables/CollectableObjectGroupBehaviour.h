#pragma once

#include "game/objects/ActletMatrix.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObject.h"

#include <cstdint>
#include <memory>
#include <set>

namespace App {

class LevelTask;
class ParticleEffect;
class RuxPlayerBehaviour;

// Every cell of an actlet matrix as an item of its own (a row of coins, say)
// on one static body with a circular sensor per cell. The player, or an actor
// carrying the helper bird, takes a cell at its first touch; after that
// sub-step the cell is hidden, the subclass is told and the "effect" bursts
// there. The body goes off with the last cell. The cells still to collect
// are saved, so a restore brings back those taken since.
class CollectableObjectGroupBehaviour : public Behaviour<ActletMatrix>, public PhysicsObject {
public:
    CollectableObjectGroupBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                    LevelTask* level);

    // Subclasses that override it call it first.
    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Empty when the level had no player at start or it is gone.
    std::shared_ptr<RuxPlayerBehaviour> GetPlayer() const { return m_Player.lock(); }
    std::set<int> const& GetActiveCells() const { return m_ActiveCells; }

protected:
    void OnBeginContact(bool side, b2Contact* contact) override;
    // Once per collected cell, after it is hidden and before the burst.
    virtual void OnCollected() = 0;
    LevelTask* GetLevel() const { return m_Level; }

private:
    static bool Collects(PhysicsObject* toucher);
    void Collect(int cell);

    LevelTask* m_Level;
    std::weak_ptr<RuxPlayerBehaviour> m_Player;
    std::weak_ptr<ParticleEffect> m_Effect;
    std::weak_ptr<CollectableObjectGroupBehaviour> m_Self;
    std::set<int> m_ActiveCells;
};

} // namespace App
