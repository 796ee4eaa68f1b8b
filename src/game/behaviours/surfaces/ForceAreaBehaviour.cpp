/*
 * Tracks which bodies touch a box and, after each step, pushes them according to where in the box
 * they are. OnStart turns the corner accelerations and the caps from pixels into metres once, so
 * the later work is in Box2D's units. The contact callbacks keep m_Touching up to date, OnPostStep
 * walks it, and Push decides for each axis between a force and a capped change of speed.
 */
#include "game/behaviours/surfaces/ForceAreaBehaviour.h"

#include "game/behaviours/common/PropertyCheck.h"

#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"
#include "util/TimeStep.h"

#include <algorithm>
#include <cmath>

namespace App {

namespace {

b2Body* OtherBody(bool isA, b2Contact* contact)
{
    return (isA ? contact->GetFixtureB() : contact->GetFixtureA())->GetBody();
}

// Where along an extent a coordinate lies, 0 to 1; an area of no extent is
// all one side.
float Fraction(float value, float lower, float extent)
{
    // The negated test also catches a NaN extent before it reaches the division.
    if (!(extent > 0.0f)) {
        return 0.0f;
    }
    // A body can touch the box while its origin lies outside, hence the clamp. With lower 2 and
    // extent 4, a value of 3 gives 0.25 and a value of 7 gives 1.
    return std::clamp((value - lower) / extent, 0.0f, 1.0f);
}

// One axis with a cap: the speed moves toward the cap by delta and stops there.
float TowardCap(float speed, float cap, float delta)
{
    if (speed < cap) {
        // With a cap of 3 and a delta of 0.5, a speed of 1 becomes 1.5 and a speed of 2.8 becomes
        // 3.
        return std::min(speed + delta, cap);
    }
    if (speed > cap) {
        return std::max(speed - delta, cap);
    }
    return speed;
}

// A body already faster than the cap in the cap's direction is left alone, not slowed: with a cap
// of 3, a speed of 2 qualifies and 4 does not. A cap of 0 satisfies one half or the other for any
// ordinary speed, so the area then acts as a brake.
bool CapApplies(float speed, float cap)
{
    return (cap >= 0.0f && speed <= cap) || (cap <= 0.0f && speed >= cap);
}

} // namespace

ForceAreaBehaviour::ForceAreaBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : Behaviour<Box>(id, data), m_Level(level)
{
}

void ForceAreaBehaviour::OnStart()
{
    std::shared_ptr<Box> box = GetOwner();
    if (!box) {
        return;
    }
    box->AddListener(this);
    Properties const& p = GetProperties();
    float const mpp = CollisionWorld::MetresPerPixel;
    // Every value here reaches the bodies in the area. NaN would stay in them,
    // and a push beyond the world's bounds, times a heavy body's mass,
    // overflows to an infinite force that Box2D turns into NaN.
    auto value = [&](char const* key) { return WorldProperty(*this, box.get(), key, 0.0f); };
    auto corner = [&](char const* x, char const* y) { return mpp * b2Vec2(value(x), value(y)); };
    m_SouthWest = corner("swForceX", "swForceY");
    m_SouthEast = corner("seForceX", "seForceY");
    m_NorthWest = corner("nwForceX", "nwForceY");
    m_NorthEast = corner("neForceX", "neForceY");
    // Separate switches are needed because 0 is a meaningful cap and cannot stand for "no cap".
    m_CapX = p.GetInt("useVelocityCapX", 0) != 0;
    m_CapY = p.GetInt("useVelocityCapY", 0) != 0;
    m_Cap = corner("velocityCapX", "velocityCapY");
}

void ForceAreaBehaviour::OnBeginContact(bool isA, b2Contact* contact)
{
    b2Body* body = OtherBody(isA, contact);
    if (CollisionWorld::GetPhysicsObject(body) != nullptr) {
        ++m_Touching[body];
    }
}

void ForceAreaBehaviour::OnEndContact(bool isA, b2Contact* contact)
{
    auto const found = m_Touching.find(OtherBody(isA, contact));
    // A body that was never counted is not found and its end of contact is ignored.
    if (found != m_Touching.end() && --found->second <= 0) {
        m_Touching.erase(found);
    }
}

// The four weights add up to 1. At u 0.5 and v 0 the result is the mean of the two southern
// corners; at the centre each corner gives a quarter.
b2Vec2 ForceAreaBehaviour::AccelerationAt(float u, float v) const
{
    return (1.0f - u) * (1.0f - v) * m_SouthWest + u * (1.0f - v) * m_SouthEast + (1.0f - u) * v * m_NorthWest +
           u * v * m_NorthEast;
}

void ForceAreaBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    std::shared_ptr<Box> box = GetOwner();
    if (!box) {
        return;
    }
    // The bounds are read on every step, so the blend follows a box that moves; they are in
    // pixels, while body positions are in metres.
    b2AABB aabb = box->GetAABB();
    float const mpp = CollisionWorld::MetresPerPixel;
    aabb.lowerBound *= mpp;
    aabb.upperBound *= mpp;
    for (auto const& [body, count] : m_Touching) {
        (void)count;
        Push(body, aabb, step.GetStepDelta());
    }
}

void ForceAreaBehaviour::Push(b2Body* body, b2AABB const& area, float stepDelta)
{
    PhysicsObject* object = CollisionWorld::GetPhysicsObject(body);
    if (object == nullptr || body->GetType() != b2_dynamicBody || !body->IsEnabled()) {
        return;
    }
    b2Vec2 const p = body->GetPosition();
    float const u = Fraction(p.x, area.lowerBound.x, area.upperBound.x - area.lowerBound.x);
    float const v = Fraction(p.y, area.lowerBound.y, area.upperBound.y - area.lowerBound.y);
    b2Vec2 const a = AccelerationAt(u, v);
    // Both axes share this copy: the vertical branch writes the whole vector, so it must start
    // from the horizontal result or it would undo it.
    b2Vec2 velocity = body->GetLinearVelocity();

    if (!m_CapX) {
        // Multiplying by the mass makes light and heavy bodies speed up alike: 3 metres per second
        // squared on 2 kg is a force of 6.
        object->ApplyForce(b2Vec2(a.x * body->GetMass(), 0.0f), p, true);
    } else if (CapApplies(velocity.x, m_Cap.x)) {
        velocity.x = TowardCap(velocity.x, m_Cap.x, a.x * stepDelta);
        body->SetLinearVelocity(velocity);
    }
    if (!m_CapY) {
        object->ApplyForce(b2Vec2(0.0f, a.y * body->GetMass()), p, true);
    } else if (CapApplies(velocity.y, m_Cap.y)) {
        velocity.y = TowardCap(velocity.y, m_Cap.y, a.y * stepDelta);
        body->SetLinearVelocity(velocity);
    }
}

} // namespace App
