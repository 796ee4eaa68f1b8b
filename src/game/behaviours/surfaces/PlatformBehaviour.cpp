/*
 * Hands the top side of the physics behaviour's bounds, converted from pixels to metres, to a
 * one-way edge, which then decides on the contacts that the callbacks forward to it. If the actor
 * has no physics behaviour, the edge stays unset.
 */
#include "game/behaviours/surfaces/PlatformBehaviour.h"

#include "game/behaviours/common/OwnerPhysics.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

namespace App {

PlatformBehaviour::PlatformBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                     LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void PlatformBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(actor.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    PhysicsRect const& bounds = physics->GetBounds();
    float const mpp = CollisionWorld::MetresPerPixel;
    m_Edge.SetEdge(physics->GetFixture(), b2Vec2(bounds.left * mpp, bounds.top * mpp),
                   b2Vec2(bounds.right * mpp, bounds.top * mpp));
}

} // namespace App
