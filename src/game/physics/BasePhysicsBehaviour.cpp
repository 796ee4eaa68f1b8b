/*
 * Ties an actor to one Box2D body and carries changes both ways. OnStart turns the actor's size,
 * pose and properties into a body and its fixtures. After that LateUpdate writes the body's pose
 * to the actor, and OnActorChanged writes the actor's own changes to the body, with pixels and
 * metres converted on the way. Both directions share the rotation flag, which decides whether
 * angles travel along with positions.
 */
#include "game/physics/BasePhysicsBehaviour.h"

#include "game/level/LevelTask.h"
#include "game/objects/Actor.h"
#include "game/objects/DataChecks.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// Far beyond any real material, small enough that mass and inertia stay finite.
constexpr float MaxDensity = 1.0e6f;
constexpr float MaxFrictionOrRestitution = 1.0e3f;

} // namespace

BasePhysicsBehaviour::BasePhysicsBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : Behaviour<Actor>(id, data), PhysicsObject(level->GenerateId()), m_Level(level)
{
}

void BasePhysicsBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    // The rect comes first because derived fixtures are shaped from GetBounds, and the body comes
    // before CreateFixtures, which attaches them to it.
    m_Rect = PhysicsRect::FromHalfSize(actor->GetHalfSize(), GetProperties(), actor->GetId(), GetClassName());
    m_Level->GetCollisionWorld()->CreateBody(this, CreateBodyDef());
    m_Fixture = CreateFixtures();
    // Applies a SetPhysicsActive call or a pause that came before the body existed.
    GetBody()->SetEnabled(ShouldBeEnabled(*actor));
}

std::uint64_t BasePhysicsBehaviour::OwnerId() const
{
    std::shared_ptr<Actor> actor = GetOwner();
    return actor ? actor->GetId() : 0;
}

bool BasePhysicsBehaviour::ShouldBeEnabled(Actor const& actor) const { return m_PhysicsActive && !actor.IsPaused(); }

b2BodyDef BasePhysicsBehaviour::MakeActorBodyDef() const
{
    Properties const& properties = GetProperties();
    std::shared_ptr<Actor> actor = GetOwner();
    b2BodyDef def;
    // A kinematic body ignores gravity and contact forces but can still be placed by SetTransform.
    def.type = properties.GetInt("staticPosition", 0) != 0 ? b2_kinematicBody : b2_dynamicBody;
    if (actor) {
        // An actor at x = 128 pixels gets a body at 2 metres.
        def.position = CollisionWorld::MetresPerPixel * actor->GetPosition();
        def.angle = actor->GetAngle();
    }
    def.fixedRotation = properties.GetInt("fixedRotation", 0) != 0;
    def.gravityScale = properties.GetInt("isGravitated", 1) != 0 ? 1.0f : 0.0f;
    return def;
}

b2FixtureDef BasePhysicsBehaviour::MakeFixtureDef(b2Shape const& shape) const
{
    Properties const& properties = GetProperties();
    std::uint16_t category = CollisionCategory::Ordinary;
    if (properties.GetInt("staticPosition", 0) != 0) {
        // The bits add up to 0x0003, so a fixed fixture still matches masks that accept ordinary
        // ones.
        category |= CollisionCategory::Fixed;
    }
    b2FixtureDef def;
    def.shape = &shape;
    def.density = CheckedFloatProperty(properties, "density", 2.5f, 0.0f, MaxDensity, OwnerId(), GetClassName());
    def.restitution = CheckedFloatProperty(properties, "restitution", 0.5f, 0.0f, MaxFrictionOrRestitution, OwnerId(),
                                           GetClassName());
    def.friction = CheckedFloatProperty(properties, "friction", 0.2f, 0.0f, MaxFrictionOrRestitution, OwnerId(),
                                        GetClassName());
    def.filter = MakeCollisionFilter(category, properties);
    return def;
}

void BasePhysicsBehaviour::SetPhysicsActive(bool active)
{
    m_PhysicsActive = active;
    // Before OnStart only the flag is kept.
    if (GetBody() == nullptr) {
        return;
    }
    std::shared_ptr<Actor> actor = GetOwner();
    // With the actor gone there is no pause to consider, so the flag alone decides.
    GetBody()->SetEnabled(actor ? ShouldBeEnabled(*actor) : active);
}

void BasePhysicsBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::phyA, m_PhysicsActive);
    scope.Set(Keys::apRt, m_ApplyRotation);
}

void BasePhysicsBehaviour::RestoreState(SaveStateScope& scope)
{
    m_PhysicsActive = scope.Get<bool>(Keys::phyA);
    m_ApplyRotation = scope.Get<bool>(Keys::apRt);
}

void BasePhysicsBehaviour::LateUpdate(float)
{
    b2Body* body = GetBody();
    std::shared_ptr<Actor> actor = GetOwner();
    // A disabled body is not simulated, so the actor keeps the pose game code gives it.
    if (body == nullptr || !actor || !body->IsEnabled() || body->GetType() == b2_staticBody) {
        return;
    }
    // The actor reports the move back to this behaviour, which must not pass it on again.
    m_Syncing = true;
    b2Vec2 const position = CollisionWorld::PixelsPerMetre * body->GetPosition();
    if (m_ApplyRotation) {
        actor->SetPositionAndAngle(position, body->GetAngle());
    } else {
        actor->SetPosition(position);
    }
    m_Syncing = false;
}

void BasePhysicsBehaviour::OnActorChanged(Actor& actor, std::uint32_t flags)
{
    b2Body* body = GetBody();
    // Changes dropped before the body exists are not lost: MakeActorBodyDef reads the actor's pose
    // at that time.
    if (m_Syncing || body == nullptr) {
        return;
    }
    // One call may carry several flags, so a pause does not end the handling of a move.
    if ((flags & ChangeFlags::Paused) != 0) {
        body->SetEnabled(ShouldBeEnabled(actor));
    }
    b2Vec2 const position = CollisionWorld::MetresPerPixel * actor.GetPosition();
    if (m_ApplyRotation) {
        if ((flags & (ChangeFlags::Position | ChangeFlags::Angle)) != 0) {
            body->SetTransform(position, actor.GetAngle());
        }
    } else if ((flags & ChangeFlags::Position) != 0) {
        // Passing the body's own angle back lets it go on turning independently of the actor.
        body->SetTransform(position, body->GetAngle());
    }
}

void BasePhysicsBehaviour::OnPostStep(ZUtil::TimeStep const&) {}

} // namespace App
