/*
 * Builds a second body over a platform that senses obstacles without being stopped by them. Create
 * makes the body, gives it a box of the platform's bounds and a mass, and hinges it to the
 * platform, in that order. During the world step, pre-solve cancels each contact of that box and
 * passes its normal to the handler. The platform must already have a body when Create runs.
 */
#include "game/behaviours/platforms/MoverDetector.h"

#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"

namespace App {

MoverDetector::MoverDetector(std::uint64_t id, HitHandler onHit) : PhysicsObject(id), m_OnHit(std::move(onHit)) {}

std::shared_ptr<MoverDetector> MoverDetector::Create(LevelTask& level, BasePhysicsBehaviour& platform,
                                                     b2Vec2 position, HitHandler onHit)
{
    auto detector = std::make_shared<MoverDetector>(level.GenerateId(), std::move(onHit));
    CollisionWorld& world = *level.GetCollisionWorld();

    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = CollisionWorld::MetresPerPixel * position;
    // A sleeping body gets no pre-solve calls, so hits would go unreported.
    def.allowSleep = false;
    def.fixedRotation = true;
    b2Body* body = world.CreateBody(detector.get(), def);

    PhysicsRect const& bounds = platform.GetBounds();
    b2PolygonShape box;
    // SetAsBox takes half sizes and a centre: bounds from 0 to 40 pixels across give a half-width
    // of 20 and a centre at 20, both converted to metres.
    box.SetAsBox((bounds.right - bounds.left) / 2.0f * CollisionWorld::MetresPerPixel,
                 (bounds.top - bounds.bottom) / 2.0f * CollisionWorld::MetresPerPixel,
                 CollisionWorld::MetresPerPixel * b2Vec2((bounds.left + bounds.right) / 2.0f,
                                                         (bounds.bottom + bounds.top) / 2.0f),
                 0.0f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    fixture.filter.categoryBits = CollisionCategory::MoverDetector;
    // Lets the detector meet fixed things and other detectors, but not players or loose objects.
    fixture.filter.maskBits = CollisionCategory::Fixed | CollisionCategory::MoverDetector;
    fixture.filter.groupIndex = 0;
    detector->m_Fixture = body->CreateFixture(&fixture);
    // Box2D 2.4 leaves a dynamic body without density massless, and so
    // immovable; a detector weighs the one kilogram older Box2D gave it.
    b2MassData mass;
    mass.mass = 1.0f;
    mass.center.SetZero();
    mass.I = 0.0f;
    body->SetMassData(&mass);

    // The joint keeps the detector on its platform and away from its own body;
    // Box2D destroys it with either body.
    b2RevoluteJointDef joint;
    // The mass centre was set to the body's origin above, so the hinge sits at the position passed
    // to Create.
    joint.Initialize(body, platform.GetBody(), body->GetWorldCenter());
    joint.collideConnected = false;
    world.GetWorld()->CreateJoint(&joint);
    return detector;
}

void MoverDetector::FollowEnabled(b2Body const& platformBody)
{
    // A detector left enabled would go on reporting hits for a platform that is switched off.
    if (b2Body* body = GetBody(); body != nullptr && body->IsEnabled() != platformBody.IsEnabled()) {
        body->SetEnabled(platformBody.IsEnabled());
    }
}

void MoverDetector::Place(b2Vec2 const& position, float angle)
{
    if (b2Body* body = GetBody()) {
        // To be called between world steps only, since Box2D does not allow a body to be moved
        // during one.
        body->SetTransform(CollisionWorld::MetresPerPixel * position, angle);
    }
}

void MoverDetector::OnPreSolve(bool side, b2Contact* contact)
{
    b2Fixture* const own = side ? contact->GetFixtureA() : contact->GetFixtureB();
    if (own != m_Fixture) {
        return;
    }
    // Disabling lasts for one step, so it is repeated at each pre-solve. The solver then applies
    // no impulse, and the response is left to the handler.
    contact->SetEnabled(false);
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from A to B; turned so that it points at the detector.
    b2Vec2 const normal = side ? -manifold.normal : manifold.normal;
    if (m_OnHit) {
        // The world is locked here, so the handler must not create, destroy or move bodies. It may
        // be called again in each step while the contact lasts.
        m_OnHit(normal);
    }
}

} // namespace App
