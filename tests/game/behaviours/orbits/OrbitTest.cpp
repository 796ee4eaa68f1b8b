/*
 * Checks how an orbit behaviour carries an actor round a circle: where it starts, how far it gets
 * in a given time, and what a reset, a zero period and a restored state do to it. Orbiter builds
 * the actor, with a physics body unless told otherwise, and the tests run frames and compare
 * positions. Actor positions are in pixels and body positions in metres, so the latter are
 * multiplied by 64 first.
 */
#include "game/behaviours/surfaces/SurfaceScene.h"

#include "game/behaviours/orbits/OrbitBehaviour.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace SurfaceTest;

class OrbitTest : public SurfaceScene {
protected:
    std::shared_ptr<App::Actor> Orbiter(b2Vec2 at, PropertyMap orbit, bool withBody = true)
    {
        BehaviourList list;
        if (withBody) {
            list.push_back({"BoxPhysicsBehaviour", {{"isGravitated", "0"}}});
        }
        list.push_back({"OrbitBehaviour", std::move(orbit)});
        return Make<App::Actor>(App::ObjectType::Actor, list, at, {8.0f, 8.0f});
    }

    static void ExpectNear(b2Vec2 actual, b2Vec2 expected, float tolerance)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }
};

TEST_F(OrbitTest, StartsOnTheCircleAtItsStartAngle)
{
    // Without properties the radius is 100 and the angle 0, so x is 100 + 100 = 200. At 180
    // degrees with radius 40 it is 100 - 40 = 60.
    struct Case {
        PropertyMap orbit;
        b2Vec2 expected;
    } const cases[] = {{{}, {200.0f, 50.0f}}, {{{"startAngle", "90"}}, {100.0f, 150.0f}},
                       {{{"radius", "40"}, {"startAngle", "180"}}, {60.0f, 50.0f}}};
    for (Case const& c : cases) {
        auto actor = Orbiter({100.0f, 50.0f}, c.orbit);
        ExpectNear(actor->GetPosition(), c.expected, 0.01f);
    }
}

TEST_F(OrbitTest, BodyIsDrivenRoundTheCircleAtThePeriodInTheGivenDirection)
{
    auto forward = Orbiter({0.0f, 0.0f}, {{"period", "2"}});
    // A negative period only reverses the direction: after 0.5 s of 2 s the angle is -90 degrees,
    // so y is 300 - 100 = 200.
    auto backward = Orbiter({0.0f, 300.0f}, {{"period", "-2"}});
    RunFrames(30);  // a quarter turn
    ExpectNear(64.0f * BodyOf(forward)->GetPosition(), {0.0f, 100.0f}, 2.0f);
    ExpectNear(64.0f * BodyOf(backward)->GetPosition(), {0.0f, 200.0f}, 2.0f);
}

TEST_F(OrbitTest, ResetAndSetOrbitPlaceTheActorAtOnce)
{
    auto actor = Orbiter({0.0f, 0.0f}, {}, false);
    auto orbit = BehaviourOf<App::OrbitBehaviour>(*actor);
    orbit->SetOrbit({500.0f, 0.0f}, 10.0f, 1.0f, 90.0f);
    ExpectNear(actor->GetPosition(), {500.0f, 10.0f}, 0.01f);
    // Reset clears the clock but keeps the orbit given to SetOrbit, so the place stays the same.
    orbit->Reset();
    EXPECT_EQ(orbit->GetTime(), 0.0f);
    ExpectNear(actor->GetPosition(), {500.0f, 10.0f}, 0.01f);
}

TEST_F(OrbitTest, PeriodOfZeroStandsStillInsteadOfGivingNaN)
{
    auto actor = Orbiter({0.0f, 0.0f}, {{"period", "0"}});
    RunFrames(10);
    b2Vec2 const p = BodyOf(actor)->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    auto orbit = BehaviourOf<App::OrbitBehaviour>(*actor);
    orbit->SetOrbit({0.0f, 0.0f}, 50.0f, 0.0f, 0.0f);
    RunFrames(10);
    ExpectNear(64.0f * BodyOf(actor)->GetPosition(), {50.0f, 0.0f}, 1.0f);
}

TEST_F(OrbitTest, RestoreResumesTheCircleFromTheSavedTime)
{
    auto actor = Orbiter({0.0f, 0.0f}, {{"period", "4"}});
    auto orbit = BehaviourOf<App::OrbitBehaviour>(*actor);
    RunFrames(30);
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    orbit->SaveState(scope);
    // Moves the clock on to 1 s, so that only a real restore can give 0.5 s again.
    RunFrames(30);
    orbit->RestoreState(scope);
    EXPECT_NEAR(orbit->GetTime(), 0.5f, 1e-4f);
    EXPECT_EQ(orbit->GetCentre().x, 0.0f);
    EXPECT_EQ(orbit->GetPath().period, 4.0f);
}

} // namespace
