/*
 * Turns contacts with a fixed circle into bounces and launches. OnStart converts the configured
 * height into a launch speed and fetches the animations. OnPreSolve then sorts each contact: the
 * player is bounced on the spot, while another dynamic body is queued by id and gets its velocity
 * in Launch once the physics step is over. ShowHit starts the hit animation, and Update puts the
 * idle one back.
 */
#include "game/behaviours/bouncers/PinballBouncerBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/objects/DataChecks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"

#include <cmath>

namespace App {

namespace {
// Heights beyond this many pixels are no level's business.
constexpr float MaxPixels = 1.0e6f;
} // namespace

PinballBouncerBehaviour::PinballBouncerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                 LevelTask* level)
    : CirclePhysicsBehaviour(id, data, level)
{
}

b2BodyDef PinballBouncerBehaviour::CreateBodyDef()
{
    b2BodyDef def = CirclePhysicsBehaviour::CreateBodyDef();
    def.type = b2_staticBody;
    return def;
}

b2Fixture* PinballBouncerBehaviour::CreateFixtures()
{
    // The shape may live on the stack because Box2D copies it when the fixture is made.
    b2CircleShape shape;
    shape.m_radius = Radius * CollisionWorld::MetresPerPixel;
    b2FixtureDef def;
    def.shape = &shape;
    // With Box2D's default mixing, zero friction here cancels the other fixture's, and the larger
    // restitution wins, so a contact has a restitution of at least 1 whatever touches the bumper.
    def.friction = 0.0f;
    def.restitution = 1.0f;
    def.density = 0.0f;
    def.filter.categoryBits = CollisionCategory::Ordinary;
    def.filter.maskBits = CollisionCategory::All;
    def.filter.groupIndex = 0;
    return GetBody()->CreateFixture(&def);
}

void PinballBouncerBehaviour::OnStart()
{
    CirclePhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    // Queued launches hold this weak reference, so one that outlives the bumper does nothing
    // instead of reaching a dead object.
    m_Self = WeakSelf<PinballBouncerBehaviour>(*actor, this);
    m_JumpPower = CheckedFloatProperty(GetProperties(), "jumpPower", 200.0f, -MaxPixels, MaxPixels, actor->GetId(),
                                       GetClassName());
    // A height: its launch speed reaches other bodies.
    m_PhysicsPower = CheckedFloatProperty(GetProperties(), "physicsPower", 200.0f, -MaxPixels, MaxPixels,
                                          actor->GetId(), GetClassName());
    // No height can be reached with a power of 0 or less: such a bumper
    // launches nothing, though the solver still bounces bodies off it.
    if (m_PhysicsPower > 0.0f && std::isfinite(m_PhysicsPower)) {
        m_LaunchSpeed = GetLaunchSpeed(m_PhysicsPower, 0.0f, CollisionWorld::Gravity.y);
    } else {
        LogDataFix(*this, actor.get(), "physicsPower", "is not a positive height; other bodies are not launched");
    }
    // The look at the start counts as idle, so it has to be read before a hit can change it.
    m_IdleAnimation = actor->GetCurrentAnimation();
    m_HitAnimation = actor->GetAnimationInstance("hit", "hit");
    if (m_HitAnimation) {
        // Update waits for the end of this animation, so it must stop there and not loop.
        m_HitAnimation->SetEndMode(AnimationInstance::Stop);
    }
}

void PinballBouncerBehaviour::Update(ZUtil::TimeStep const&)
{
    std::shared_ptr<Actor> actor = GetOwner();
    // Steps in just while the hit animation is the current one; a look set by other code in the
    // meantime is left alone.
    if (actor && m_HitAnimation && actor->GetCurrentAnimation() == m_HitAnimation && m_HitAnimation->IsAtEnd()) {
        actor->SetCurrentAnimation(m_IdleAnimation);
    }
}

void PinballBouncerBehaviour::ShowHit()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    actor->PlaySound("pinball", 1.0f, 1.0f);
    if (m_HitAnimation) {
        actor->SetCurrentAnimation(m_HitAnimation);
        // A hit during the flash starts it from the beginning again.
        m_HitAnimation->Restart();
    }
}

void PinballBouncerBehaviour::OnPreSolve(bool side, b2Contact* contact)
{
    b2Fixture* other = OtherFixture(side, contact);
    PhysicsObject* toucher = CollisionWorld::GetPhysicsObject(other->GetBody());
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B. It is turned round when the bumper is the
    // second, so that it points from the bumper to the other body.
    b2Vec2 const normal = side ? manifold.normal : -manifold.normal;

    // Asked before the body type, so the player bounces whatever type his body has. Static and
    // kinematic bodies are dropped below without sound or flash.
    if (auto* player = dynamic_cast<RuxPlayerBehaviour*>(toucher)) {
        ShowHit();
        player->Bounce(normal, m_JumpPower);
        return;
    }
    if (other->GetBody()->GetType() != b2_dynamicBody) {
        return;
    }
    ShowHit();
    // One launch per contact: a body touching with two fixtures gets two.
    if (toucher == nullptr || m_LaunchSpeed <= 0.0f) {
        return;
    }
    std::weak_ptr<PinballBouncerBehaviour> self = m_Self;
    std::uint64_t const physicsId = toucher->GetId();
    // The solver still works on this contact after the pre-solve call and would change a velocity
    // set now, so the launch waits for the end of the step.
    GetLevel()->GetCollisionWorld()->AddPostStepCallback([self, physicsId, normal](ZUtil::TimeStep const&) {
        if (std::shared_ptr<PinballBouncerBehaviour> bouncer = self.lock()) {
            bouncer->Launch(physicsId, normal);
        }
    });
}

void PinballBouncerBehaviour::Launch(std::uint64_t physicsId, b2Vec2 const& normal)
{
    // The other body is looked up again: it may have gone since the contact.
    for (b2Body* body = GetLevel()->GetCollisionWorld()->GetWorld()->GetBodyList(); body != nullptr;
         body = body->GetNext()) {
        PhysicsObject* object = CollisionWorld::GetPhysicsObject(body);
        if (object == nullptr || object->GetId() != physicsId) {
            continue;
        }
        if (body->GetType() != b2_staticBody) {
            float const speed = m_LaunchSpeed * CollisionWorld::MetresPerPixel;
            // Sideways the launch adds to the body's motion; vertically it replaces it, so a fast
            // fall does not weaken it. At speed 4 along (0.6, -0.8), a velocity of (1, 5) becomes
            // (3.4, -3.2).
            b2Vec2 const velocity(body->GetLinearVelocity().x + speed * normal.x, speed * normal.y);
            body->SetLinearVelocity(velocity);
        }
        return;
    }
}

} // namespace App
