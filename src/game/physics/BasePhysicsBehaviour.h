#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/objects/ChangeListeners.h"
#include "game/physics/PhysicsObject.h"
#include "game/physics/PhysicsRect.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// Gives an actor one body in the level's collision world and keeps the two
// in step: after the physics step the actor follows the body; when game code
// moves, turns or pauses the actor, the body follows the actor. Derived
// classes choose the body and its fixtures.
//
// As a behaviour and a physics object it has two ids: the behaviour's
// (IBehaviour::GetId) and the body's (PhysicsObject::GetId). Its SaveState and
// RestoreState keep the behaviour's flags; the body's state is saved by the
// collision world.
class BasePhysicsBehaviour : public Behaviour<Actor>, public PhysicsObject, public IActorChangeListener {
public:
    BasePhysicsBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    // Builds the rect, then the body and its fixtures.
    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    // Only the flags: the body's own state comes back through the collision world.
    void RestoreState(SaveStateScope& scope) override;
    // Copies the body to the actor.
    void LateUpdate(float value) override;
    // Copies the actor's moves, turns and pausing to the body.
    void OnActorChanged(Actor& actor, std::uint32_t flags) override;

    // The body is enabled only while physics is active and the actor is not paused.
    void SetPhysicsActive(bool active);
    bool IsPhysicsActive() const { return m_PhysicsActive; }
    // Without rotation only positions pass between actor and body.
    void SetApplyRotation(bool apply) { m_ApplyRotation = apply; }
    b2Fixture* GetFixture() const { return m_Fixture; }
    PhysicsRect const& GetBounds() const { return m_Rect; }
    // The actor this body belongs to, for whoever meets the body in a contact; empty once it is gone.
    std::shared_ptr<Actor> GetOwnerActor() const { return GetOwner(); }

protected:
    // Derived behaviours that override it call this first.
    void OnPostStep(ZUtil::TimeStep const& step) override;
    virtual b2BodyDef CreateBodyDef() = 0;
    // Creates the fixtures on the body made from CreateBodyDef and returns the main one.
    virtual b2Fixture* CreateFixtures() = 0;

    // The body definition shared by the box and the circle, read from the
    // actor and the properties "fixedRotation", "isGravitated" and "staticPosition".
    b2BodyDef MakeActorBodyDef() const;
    // A fixture of the "density", "restitution" and "friction" properties and
    // the collision filter of "staticPosition" and the "collide..." keys.
    b2FixtureDef MakeFixtureDef(b2Shape const& shape) const;
    LevelTask* GetLevel() const { return m_Level; }

private:
    std::uint64_t OwnerId() const;
    bool ShouldBeEnabled(Actor const& actor) const;

    LevelTask* m_Level;
    b2Fixture* m_Fixture = nullptr;
    PhysicsRect m_Rect;
    bool m_PhysicsActive = true;
    bool m_ApplyRotation = true;
    bool m_Syncing = false;
};

} // namespace App
