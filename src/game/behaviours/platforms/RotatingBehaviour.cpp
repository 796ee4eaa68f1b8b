/*
 * Reads a speed and a torque once at start, replaces unusable values and hands them to a motorised
 * pivot. From then on the Box2D solver does the turning, with no work per step here.
 */
#include "game/behaviours/platforms/RotatingBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/OwnerPhysics.h"
#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/platforms/PivotJoint.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

namespace App {

namespace {
constexpr float RadiansPerDegree = 0.017453292f;
} // namespace

RotatingBehaviour::RotatingBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                     LevelTask* level)
    : Behaviour(id, data), m_Level(level)
{
}

void RotatingBehaviour::OnStart()
{
    std::shared_ptr<Actor> const actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> const physics = OwnerPhysics(
        actor.get(), *this, *this, BodyNeed::WithBody, "no physics behaviour with a body; it stays in place");
    if (!physics) {
        return;
    }
    m_Physics = physics;

    Properties const& properties = GetProperties();
    // The default of 90 degrees per second becomes about 1.57 radians per second at the joint.
    float const speed =
        CheckFinite(*this, actor.get(), "rotationSpeed", properties.GetFloat("rotationSpeed", 90.0f), 90.0f);
    float power = CheckFinite(*this, actor.get(), "rotationPower", properties.GetFloat("rotationPower", 1.0f), 1.0f);
    // The value is the largest torque the motor may apply, a magnitude. At 0 the pivot still holds
    // the body, but the motor does not turn it.
    if (power < 0.0f) {
        LogDataFix(*this, actor.get(), "rotationPower", "is negative; using 0");
        power = 0.0f;
    }
    m_Joint = CreatePivotMotor(*m_Level->GetCollisionWorld()->GetWorld(), *physics->GetBody(),
                               speed * RadiansPerDegree, power);
}

} // namespace App
