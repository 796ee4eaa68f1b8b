/*
 * Hinges a box at its centre and lets the hinge's motor act as a brake, or as a levelling drive.
 * OnStart creates the joint with a target speed of 0; with "autoCorrect" on, each OnPreStep
 * replaces that speed by CorrectionSpeed for the current angle.
 */
#include "game/behaviours/platforms/SeesawBehaviour.h"

#include "game/behaviours/common/PropertyCheck.h"
#include "game/behaviours/platforms/PivotJoint.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"
#include "util/MathUtil.h"
#include "util/Properties.h"

#include <cmath>

namespace App {

namespace {
using ZUtil::Pi;
constexpr float TwoPi = 2.0f * Pi;
constexpr float HalfPi = Pi / 2.0f;
// Within a tenth of a degree of level the motor only brakes.
constexpr float LevelTolerance = 0.1f * 0.017453292f;
} // namespace

SeesawBehaviour::SeesawBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                 LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

void SeesawBehaviour::OnStart()
{
    // The base start comes first, since the joint below needs the body.
    BoxPhysicsBehaviour::OnStart();
    b2Body* const body = GetBody();
    if (body == nullptr) {
        return;
    }
    Properties const& properties = GetProperties();
    std::shared_ptr<Actor> const actor = GetOwner();
    float friction = CheckFinite(*this, actor.get(), "rotationalFriction",
                                 properties.GetFloat("rotationalFriction", 1.0f), 1.0f);
    if (friction < 0.0f) {
        LogDataFix(*this, actor.get(), "rotationalFriction", "is negative; using 0");
        friction = 0.0f;
    }
    m_Joint = CreatePivotMotor(*GetLevel()->GetCollisionWorld()->GetWorld(), *body, 0.0f, friction);
    m_MinAdjustSpeed =
        CheckFinite(*this, actor.get(), "minAdjustSpeed", properties.GetFloat("minAdjustSpeed", 0.1f), 0.1f);
    m_MaxAdjustSpeed =
        CheckFinite(*this, actor.get(), "maxAdjustSpeed", properties.GetFloat("maxAdjustSpeed", 5.0f), 5.0f);
    m_AutoCorrect = properties.GetInt("autoCorrect", 0) != 0;
}

// Brings the angle into a single turn from -Pi to Pi, then picks the quarter it lies in. The sign
// leads to the nearer level orientation, remembering that the joint turns the body at minus the
// motor speed.
float SeesawBehaviour::CorrectionSpeed(float angle) const
{
    float a = std::isfinite(angle) ? std::remainder(angle, TwoPi) : 0.0f;
    while (a > Pi) {
        a -= TwoPi;
    }
    while (a < -Pi) {
        a += TwoPi;
    }
    // t runs from 0 a quarter turn from level to 1 at the level orientation ahead.
    auto const speed = [this](float t) {
        if (t <= 0.0f) {
            return m_MaxAdjustSpeed;
        }
        if (t >= 1.0f) {
            return m_MinAdjustSpeed;
        }
        // At 45 degrees t is 0.5, so the defaults 0.1 and 5 give 2.55.
        return t * m_MinAdjustSpeed + (1.0f - t) * m_MaxAdjustSpeed;
    };
    if (a > HalfPi && a < Pi - LevelTolerance) {
        return -speed((a - HalfPi) / (Pi - HalfPi));
    }
    // Exactly a quarter turn belongs to this case and goes back to upright at full speed.
    if (a > LevelTolerance && a <= HalfPi) {
        return speed((a - HalfPi) / (0.0f - HalfPi));
    }
    if (a >= -HalfPi && a < -LevelTolerance) {
        return -speed((a + HalfPi) / HalfPi);
    }
    if (a > LevelTolerance - Pi && a < -HalfPi) {
        return speed((a + HalfPi) / (HalfPi - Pi));
    }
    return 0.0f;
}

void SeesawBehaviour::OnPreStep(ZUtil::TimeStep const&)
{
    // Without auto-correction the motor keeps its target of 0 from OnStart and resists every turn
    // alike.
    if (m_Joint == nullptr || !m_AutoCorrect) {
        return;
    }
    m_Joint->SetMotorSpeed(CorrectionSpeed(GetBody()->GetAngle()));
}

} // namespace App
