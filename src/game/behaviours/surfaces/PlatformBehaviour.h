#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/OneWayEdge.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// Makes the body of the actor's physics behaviour a one-way platform: bodies
// pass through it from below and the sides and stand on its top edge.
class PlatformBehaviour : public Behaviour<Actor>, public PhysicsObjectEventListener {
public:
    PlatformBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;

    void OnBeginContact(bool isA, b2Contact* contact) override { m_Edge.BeginContact(isA, contact); }
    void OnEndContact(bool isA, b2Contact* contact) override { m_Edge.EndContact(isA, contact); }
    void OnPreSolve(bool isA, b2Contact* contact) override { m_Edge.PreSolve(isA, contact); }

    OneWayEdge const& GetEdge() const { return m_Edge; }

private:
    LevelTask* m_Level;
    OneWayEdge m_Edge;
};

} // namespace App
