/*
 * Checks platforms that turn about a fixed centre: one driven by a motor and a seesaw plank that
 * tips under a load and may level itself again. The tests drop crates or the player on the right
 * side, or set the plank's angle directly, then run frames and read the angle. Angles are in
 * radians and grow anticlockwise, so a right end going down gives a negative value.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/platforms/RotatingBehaviour.h"
#include "game/behaviours/platforms/SeesawBehaviour.h"

#include <gtest/gtest.h>

#include <cmath>

using App::RotatingBehaviour;
using App::SeesawBehaviour;
using MechanismTests::Around;
using MechanismTests::Props;

namespace {

// Radians in one degree, pi / 180; it lets the tests state their angles in degrees.
constexpr float Degree = 0.017453292f;

class PivotPlatformTest : public MechanismTests::MechanismScene {
protected:
    // Gravity is off by default, so the motor alone acts on the platform. A test that needs other
    // physics passes its own body properties.
    std::shared_ptr<App::Actor> Rotator(Props const& properties, Props const& body = {{"isGravitated", "0"}})
    {
        return StartActor(Around({500, 500}, 100, 10),
                          {{1, "BoxPhysicsBehaviour", body}, {2, "RotatingBehaviour", properties}});
    }

    std::shared_ptr<App::Actor> Seesaw(Props const& properties)
    {
        return StartActor(Around({500, 500}, 200, 10), {{1, "SeesawBehaviour", properties}});
    }

    // A heavy crate dropped onto the plank's right end.
    std::shared_ptr<App::Actor> DropCrate(b2Vec2 const& at)
    {
        return StartActor(Around(at, 20, 20), {{1, "BoxPhysicsBehaviour", {{"density", "20"}}}});
    }
};

TEST_F(PivotPlatformTest, RotatingPlatformTurnsClockwiseAtItsSpeedAboutAFixedCentre)
{
    auto platform = Rotator({});
    RunSeconds(1.0f);
    b2Body* body = BodyOf(platform);
    EXPECT_NEAR(body->GetAngularVelocity(), -90.0f * Degree, 0.01f) << "a full turn every 4 seconds";
    // The 0.2 radians of slack are about 11 degrees, for the time the motor takes to come up to
    // speed.
    EXPECT_NEAR(platform->GetAngle(), -90.0f * Degree, 0.2f) << "less the motor's run-up";
    EXPECT_NEAR(platform->GetPosition().x, 500.0f, 0.5f);
    EXPECT_NEAR(platform->GetPosition().y, 500.0f, 0.5f);
}

TEST_F(PivotPlatformTest, RotatingPlatformAtSpeedZeroHoldsSmallLoadsAndYieldsToLargeOnes)
{
    auto held = Rotator({{"rotationSpeed", "0"}, {"rotationPower", "1000"}}, {});
    DropCrate({540, 530});
    RunSeconds(1.0f);
    EXPECT_NEAR(held->GetAngle(), 0.0f, 2.0f * Degree);

    // The second platform stands 1000 pixels away, so the two crates and platforms do not disturb
    // each other. Only the motor's power differs in kind: 0.01 against 1000.
    auto weak = StartActor(Around({1500, 500}, 100, 10),
                           {{1, "BoxPhysicsBehaviour", {}}, {2, "RotatingBehaviour", {{"rotationSpeed", "0"}, {"rotationPower", "0.01"}}}});
    DropCrate({1540, 530});
    RunSeconds(1.0f);
    EXPECT_LT(weak->GetAngle(), -10.0f * Degree) << "the load tips the weak motor clockwise";
}

TEST_F(PivotPlatformTest, RotatingPlatformOnAKinematicBodyDoesNotTurn)
{
    // In Box2D a kinematic body does not respond to forces or joints, so the motor cannot turn it.
    auto platform = Rotator({}, {{"staticPosition", "1"}});
    RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(platform->GetAngle(), 0.0f);
}

TEST_F(PivotPlatformTest, SeesawCorrectionSpeedFollowsTheAngleTable)
{
    auto plank = Seesaw({{"autoCorrect", "1"}});
    auto seesaw = BehaviourOf<SeesawBehaviour>(plank);
    struct Case {
        float degrees;
        float speed;
    };
    // The values fit 0.1 + 4.9 * d / 90, where d is the distance in degrees to the nearest level
    // position, 0 or 180. For 10 degrees that is 0.6444, and 370 gives the same. For 120, d is 60
    // and the sign changes, giving -3.3667. Very close to level the speed is 0.
    Case const cases[] = {{45, 2.55f},    {90, 5.0f},       {-90, -5.0f}, {120, -3.3667f}, {-45, -2.55f},
                          {-120, 3.3667f}, {0.05f, 0.0f},   {179.95f, 0.0f}, {-179.95f, 0.0f}, {370, 0.6444f},
                          {10, 0.6444f}, {1e30f, 0.0f}};
    for (Case const& c : cases) {
        float const speed = seesaw->CorrectionSpeed(c.degrees * Degree);
        // At 1e30 degrees a float can no longer tell one part of a turn from another, so only a
        // finite result is asked for.
        if (std::isfinite(c.degrees * Degree) && std::fabs(c.degrees) < 1e6f) {
            EXPECT_NEAR(speed, c.speed, 1e-3f) << c.degrees;
        } else {
            EXPECT_TRUE(std::isfinite(speed)) << c.degrees;
        }
    }
}

TEST_F(PivotPlatformTest, SeesawTipsUnderAWeightAndStaysWithoutAutoCorrect)
{
    auto plank = Seesaw({{"rotationalFriction", "10"}});
    auto crate = DropCrate({580, 530});
    RunSeconds(0.5f);
    EXPECT_LT(plank->GetAngle(), -5.0f * Degree) << "the right end went down";
    crate->SetPosition({3000, 1500});
    RunSeconds(0.5f);
    float const left = plank->GetAngle();
    RunSeconds(1.0f);
    EXPECT_NEAR(plank->GetAngle(), left, 1.0f * Degree) << "the brake holds it where the load left it";
}

TEST_F(PivotPlatformTest, SeesawTipsUnderTheHero)
{
    auto plank = Seesaw({});
    StartPlayer({570, 530});
    float lowest = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        // Keeps the deepest tilt of the whole second, so the dip counts whenever it comes.
        lowest = std::min(lowest, plank->GetAngle());
    }
    EXPECT_LT(lowest, -2.0f * Degree) << "its right end, where the hero came down, went down";
}

TEST_F(PivotPlatformTest, SeesawWithAutoCorrectLevelsItselfOnceTheLoadIsGone)
{
    auto plank = Seesaw({{"autoCorrect", "1"}, {"rotationalFriction", "50"}});
    BodyOf(plank)->SetTransform(BodyOf(plank)->GetPosition(), 40.0f * Degree);
    RunSeconds(1.0f);
    EXPECT_NEAR(plank->GetAngle(), 0.0f, 1.0f * Degree);

    // From 120 degrees the way to 180 is 60 and the way to 0 is 120, so the plank ends upside
    // down. The absolute value is compared because 180 and -180 are the same position.
    BodyOf(plank)->SetTransform(BodyOf(plank)->GetPosition(), 120.0f * Degree);
    RunSeconds(1.5f);
    EXPECT_NEAR(std::fabs(plank->GetAngle()), 180.0f * Degree, 1.0f * Degree) << "past a quarter turn: upside down";
}

TEST_F(PivotPlatformTest, PlankAngleComesBackWithTheSnapshot)
{
    auto plank = Seesaw({});
    DropCrate({580, 530});
    RunSeconds(0.7f);
    Level().TakeSnapshot();
    RunSeconds(0.5f);
    float const later = plank->GetAngle();
    Level().RestoreSnapshot();
    RunSeconds(0.5f);
    EXPECT_NEAR(plank->GetAngle(), later, 0.5f * Degree);
}

} // namespace
