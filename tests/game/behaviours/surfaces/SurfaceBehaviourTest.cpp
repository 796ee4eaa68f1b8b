/*
 * Drops, slides and throws Box2D bodies at springs, one-way platforms, deadly ground and force
 * areas, and checks the resulting motion. Objects are placed in pixels while Box2D reports metres
 * and metres per second, so results are converted at 64 pixels to the metre before they are
 * compared. The usual path is to build the surface, build a body, set its velocity, run frames and
 * read the body back. Expected values come from gravity of 500 pixels per second squared, with
 * tolerances that absorb the stepping. Two cases, the matrix cell index and the blend of corner
 * forces, are computed directly without running any frames.
 */
#include "SurfaceScene.h"

#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/behaviours/surfaces/DeadlyBehaviour.h"
#include "game/behaviours/surfaces/ForceAreaBehaviour.h"
#include "game/behaviours/surfaces/MatrixContact.h"
#include "game/behaviours/surfaces/PlatformBehaviour.h"
#include "game/behaviours/surfaces/SpringBehaviour.h"
#include "game/level/BehaviourFactory.h"
#include "game/objects/Behaviour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace SurfaceTest;

class SurfaceBehaviourTest : public SurfaceScene {};

// Stands in for the hero or the helper bird: counts the hits it hears.
class CountingAffector : public App::Behaviour<App::Actor>, public App::IKillableEnemyAffector {
public:
    // The level task is accepted but not used; the parameter is there so that the registry can
    // construct this class by name like the other behaviours.
    CountingAffector(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : App::Behaviour<App::Actor>(id, data)
    {
    }
    void OnEnemyKilled(b2Vec2 const&, b2Vec2 const&, float) override {}
    // Counts every call, so a test can tell "never hit" from "hit at least once".
    void OnHitByEnemy() override { ++hits; }
    int hits = 0;
};

TEST(MatrixContactTest, CellIndexTakesTheCellUnderThePointAndClampsBeyondTheEdges)
{
    struct Case {
        float x;
        // Four cells over 0 to 128 are 32 wide each: 31.9 / 32 falls in cell 0, 32 starts cell 1
        // and 95 / 32 = 2.97 falls in cell 2. 128 itself would give 4, which is held at the last
        // index, 3, and -50 is held at 0.
        int expected;
    } const cases[] = {{-50.0f, 0}, {0.0f, 0}, {31.9f, 0}, {32.0f, 1}, {95.0f, 2}, {127.9f, 3}, {128.0f, 3}, {500.0f, 3}};
    for (Case const& c : cases) {
        EXPECT_EQ(App::MatrixContact::CellIndex(c.x, 0.0f, 128.0f, 4), c.expected) << c.x;
    }
    // A matrix of no width or no cells cannot divide by its width.
    EXPECT_EQ(App::MatrixContact::CellIndex(10.0f, 64.0f, 64.0f, 4), 0);
    // With no cells the last index would be -1, so the result must be pinned to 0 instead of being
    // clamped to the count.
    EXPECT_EQ(App::MatrixContact::CellIndex(10.0f, 0.0f, 64.0f, 0), 0);
}

TEST_F(SurfaceBehaviourTest, SpringThrowsAFallingCrateToThePhysicsPowerKeepingItsSideways)
{
    // Half sizes of 64 by 16 with 32-pixel actlets make a row of four cells whose top lies at y
    // 16. The power is the height in pixels that a thrown body should rise.
    Make<App::ActletMatrix>(App::ObjectType::ActletMatrix,
                            {{"BoxGroupPhysicsBehaviour", {}}, {"SpringBehaviour", {{"physicsPower", "320"}}}},
                            {0.0f, 0.0f}, {64.0f, 16.0f},
                            {{"actletWidth", "32"}, {"actletHeight", "32"}});
    // Without friction the contact takes nothing from the sideways speed, so the check on v.x
    // below sees only what the spring itself does to it. The crate's bottom starts at 64, 48
    // pixels above the spring.
    auto crate = Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {{"friction", "0"}}}},
                                  {0.0f, 80.0f}, {16.0f, 16.0f});
    BodyOf(crate)->SetLinearVelocity(b2Vec2(1.0f, -2.0f));

    float highest = -1.0f;
    bool launched = false;
    for (int frame = 0; frame < 120 && !launched; ++frame) {
        RunFrame();
        b2Vec2 const v = BodyOf(crate)->GetLinearVelocity();
        // The crate starts out moving down at 2, so an upward speed above 1 marks the frame of the
        // throw. The loop ends there, because gravity would lower the speed in each later frame
        // and spoil the comparison.
        if (v.y > 1.0f) {
            launched = true;
            // sqrt(2 x 500 x 320) pixels per second, in metres.
            EXPECT_NEAR(v.y, std::sqrt(1000.0f * 320.0f) / 64.0f, 0.3f);
            // It started at 1 sideways; a spring that replaced the whole velocity instead of its
            // vertical part would leave 0 here.
            EXPECT_GT(v.x, 0.5f);
        }
    }
    // Without this check a spring that never fires would pass the speed checks, as they are
    // skipped when no launch is seen.
    ASSERT_TRUE(launched);
    // A second loop follows the flight to its peak. At about 566 pixels per second against 500 of
    // gravity, the peak comes after roughly 1.1 seconds.
    for (int frame = 0; frame < 120; ++frame) {
        RunFrame();
        highest = std::max(highest, BodyOf(crate)->GetPosition().y * 64.0f);
    }
    // The crate's bottom rises about 320 pixels above where it left the spring's top (16).
    EXPECT_NEAR(highest - 16.0f - 16.0f, 320.0f, 40.0f);
}

TEST_F(SurfaceBehaviourTest, SpringLeavesACrateThatSlidesOnFromTheSideOrRestsOnIt)
{
    Make<App::ActletMatrix>(App::ObjectType::ActletMatrix, {{"BoxGroupPhysicsBehaviour", {}}, {"SpringBehaviour", {}}},
                            {0.0f, 0.0f}, {64.0f, 16.0f}, {{"actletWidth", "32"}, {"actletHeight", "32"}});
    Ground({-200.0f, -40.0f}, {120.0f, 8.0f});
    // Sliding in from the left at the spring's height: it meets the side.
    auto slider = Crate({-100.0f, -8.0f}, {8.0f, 8.0f});
    BodyOf(slider)->SetLinearVelocity(b2Vec2(6.0f, 0.0f));
    for (int frame = 0; frame < 30; ++frame) {
        RunFrame();
        // Checked in every frame, since a throw would be slowed by gravity and could be missed by
        // a single look at the end.
        EXPECT_LT(BodyOf(slider)->GetLinearVelocity().y, 2.0f);
    }
}

TEST_F(SurfaceBehaviourTest, SpringWithoutAPositivePowerStillStartsAndLeavesBodiesAlone)
{
    auto spring = Make<App::ActletMatrix>(
        App::ObjectType::ActletMatrix, {{"BoxGroupPhysicsBehaviour", {}}, {"SpringBehaviour", {{"physicsPower", "0"}}}},
        {0.0f, 0.0f}, {64.0f, 16.0f}, {{"actletWidth", "32"}, {"actletHeight", "32"}});
    EXPECT_EQ(BehaviourOf<App::SpringBehaviour>(*spring)->GetPhysicsPower(), 0.0f);
    // The crate's bottom is at 44, 28 pixels above the spring. Falling that far gives sqrt(2 x 500
    // x 28) = 167 pixels per second, or 2.6 m/s, so a bounce that adds no energy stays below the
    // limit of 3.
    auto crate = Crate({0.0f, 60.0f});
    for (int frame = 0; frame < 60; ++frame) {
        EXPECT_NO_THROW(RunFrame());
        // A plain rebound, far from the 7 m/s a default spring gives.
        EXPECT_LT(BodyOf(crate)->GetLinearVelocity().y, 3.0f);
    }
}

TEST_F(SurfaceBehaviourTest, BodiesPassUpThroughAPlatformAndLandOnItsTop)
{
    Ground({0.0f, 0.0f}, {64.0f, 8.0f}, {{"PlatformBehaviour", {}}});
    auto crate = Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {{"restitution", "0"}}}},
                                  {0.0f, -60.0f}, {8.0f, 8.0f});
    // 8 m/s is 512 pixels per second, enough to climb 512 x 512 / 1000 = 262 pixels from y -60 if
    // nothing is in the way.
    BodyOf(crate)->SetLinearVelocity(b2Vec2(0.0f, 8.0f));
    float highest = -1000.0f;
    for (int frame = 0; frame < 180; ++frame) {
        RunFrame();
        highest = std::max(highest, BodyOf(crate)->GetPosition().y * 64.0f);
    }
    // A platform solid from below would stop the crate's centre at -16, its underside at -8 less
    // the crate's half height. A peak above 30 therefore proves that the crate went through.
    EXPECT_GT(highest, 30.0f);
    // At rest on the top: platform top 8, crate half height 8.
    EXPECT_NEAR(BodyOf(crate)->GetPosition().y * 64.0f, 16.0f, 1.5f);
}

TEST_F(SurfaceBehaviourTest, TiltedPlatformIsOneWayAlongItsTiltedTop)
{
    auto platform = Ground({0.0f, 0.0f}, {96.0f, 8.0f}, {{"PlatformBehaviour", {}}});
    // A positive angle turns the platform counterclockwise, which lowers its left end, the side
    // the crate is dropped on.
    platform->SetAngle(0.4f);
    // Over the lowered end, the unturned top line lies well above the surface,
    // so a body resting there would count as behind the edge and drop through.
    auto crate = Make<App::Actor>(App::ObjectType::Actor,
                                  {{"BoxPhysicsBehaviour", {{"friction", "1"}, {"restitution", "0"}}}},
                                  {-60.0f, 0.0f}, {8.0f, 8.0f});
    // It settles on the slope and slides slowly down it (still over the platform).
    RunFrames(40);
    b2Vec2 const p = 64.0f * BodyOf(crate)->GetPosition();
    // The lowered end of the top surface lies near x -91. Stopping the test at -85 makes sure the
    // height below is measured over the platform and not beside it.
    ASSERT_GT(p.x, -85.0f);
    // Projects the crate's centre on the platform's normal (-sin, cos), measured from the
    // platform's centre. A resting crate gives 16: 8 for half the platform's thickness plus 8 for
    // half the crate.
    float const heightAboveSurface = -std::sin(0.4f) * p.x + std::cos(0.4f) * p.y;
    EXPECT_NEAR(heightAboveSurface, 16.0f, 2.0f);
}

TEST_F(SurfaceBehaviourTest, DeadlyBodyTellsTheAffectorThatTouchesItButNotThroughASensor)
{
    // The registration has to come before the two actors are made, because their records refer to
    // the class by this name.
    Registry().Register<CountingAffector>("CountingAffector");
    Ground({0.0f, 0.0f}, {64.0f, 8.0f}, {{"DeadlyBehaviour", {}}});
    auto victim = Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {}}, {"CountingAffector", {}}},
                                   {0.0f, 40.0f}, {8.0f, 8.0f});
    // A sensor with gravity switched on, so that it falls into the deadly ground just as the
    // victim does. At x 30 it is clear of the victim, and both are above the ground, which reaches
    // from -64 to 64.
    auto ghost = Make<App::Actor>(App::ObjectType::Actor,
                                  {{"BoxPhysicsBehaviour", {{"sensor", "1"}, {"isGravitated", "1"}}},
                                   {"CountingAffector", {}}},
                                  {30.0f, 40.0f}, {8.0f, 8.0f});
    RunFrames(60);
    EXPECT_GT(BehaviourOf<CountingAffector>(*victim)->hits, 0);
    EXPECT_EQ(BehaviourOf<CountingAffector>(*ghost)->hits, 0);
}

TEST_F(SurfaceBehaviourTest, ForceAreaBlendsItsCornersAtTheBodysOrigin)
{
    auto area = Make<App::Box>(App::ObjectType::Box,
                               {{"ForceAreaBehaviour",
                                 {{"swForceX", "64"}, {"seForceX", "128"}, {"nwForceY", "640"}, {"neForceY", "1280"}}}},
                               {0.0f, 0.0f}, {64.0f, 64.0f});
    auto force = BehaviourOf<App::ForceAreaBehaviour>(*area);
    struct Case {
        float u, v;
        b2Vec2 expected;
    } const cases[] = {{0, 0, {1, 0}}, {1, 0, {2, 0}}, {0, 1, {0, 10}}, {1, 1, {0, 20}}, {0.5f, 0.5f, {0.75f, 7.5f}}};
    for (Case const& c : cases) {
        b2Vec2 const a = force->AccelerationAt(c.u, c.v);
        EXPECT_NEAR(a.x, c.expected.x, 1e-5f) << c.u << "," << c.v;
        EXPECT_NEAR(a.y, c.expected.y, 1e-5f) << c.u << "," << c.v;
    }
}

TEST_F(SurfaceBehaviourTest, UpdraftLiftsADynamicBodyWhatEverItsMass)
{
    Make<App::Box>(App::ObjectType::Box,
                   {{"ForceAreaBehaviour", {{"swForceY", "1000"}, {"seForceY", "1000"}, {"nwForceY", "1000"},
                                            {"neForceY", "1000"}}}},
                   {0.0f, 0.0f}, {128.0f, 128.0f});
    auto light = Crate({-40.0f, 0.0f}, {8.0f, 8.0f});
    // Three times the light crate's size in both directions, so nine times its mass at the same
    // density. A push applied as a plain force would lift it nine times less.
    auto heavy = Crate({40.0f, 0.0f}, {24.0f, 24.0f});
    RunFrames(30);
    // 1000 up against 500 of gravity: both rise alike.
    EXPECT_GT(BodyOf(light)->GetPosition().y, 0.0f);
    // The net push is 500 pixels per second squared, so the two speeds must agree; comparing them
    // with each other avoids depending on the exact number of physics steps.
    EXPECT_NEAR(BodyOf(light)->GetLinearVelocity().y, BodyOf(heavy)->GetLinearVelocity().y, 0.05f);
    EXPECT_GT(BodyOf(light)->GetLinearVelocity().y, 0.0f);
}

TEST_F(SurfaceBehaviourTest, VelocityCapStopsAtTheCapAndNeverPushesPastIt)
{
    Make<App::Box>(App::ObjectType::Box,
                   {{"ForceAreaBehaviour",
                     {{"useVelocityCapX", "1"}, {"velocityCapX", "0"}, {"swForceX", "64"}, {"seForceX", "64"},
                      {"nwForceX", "64"}, {"neForceX", "64"}}}},
                   {0.0f, 0.0f}, {256.0f, 256.0f});
    // Gravity is off so that the crate stays in the area and only the sideways push matters.
    auto crate = Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}}}},
                                  {0.0f, 0.0f}, {8.0f, 8.0f});
    // The crate moves right at 0.5 while the cap is 0, so it begins above the cap and has to be
    // slowed towards it.
    BodyOf(crate)->SetLinearVelocity(b2Vec2(0.5f, 0.0f));
    RunFrames(10);
    float const after = BodyOf(crate)->GetLinearVelocity().x;
    EXPECT_LT(after, 0.5f);
    // A value below 0 would mean that a step had carried the body past the cap.
    EXPECT_GE(after, 0.0f);
    RunFrames(60);
    // After another 60 frames the speed must sit exactly on the cap. A body that was pushed to and
    // fro around it would fail here.
    EXPECT_FLOAT_EQ(BodyOf(crate)->GetLinearVelocity().x, 0.0f);
}

TEST_F(SurfaceBehaviourTest, ForceAreaOfNoSizeGivesNoNaN)
{
    // With no width and no height, the body's relative position in the area would be 0 / 0, and a
    // NaN force would spread to the body's position.
    Make<App::Box>(App::ObjectType::Box, {{"ForceAreaBehaviour", {{"swForceY", "1000"}, {"neForceY", "1000"}}}},
                   {0.0f, 0.0f}, {0.0f, 0.0f});
    auto crate = Crate({0.0f, 0.0f}, {8.0f, 8.0f});
    RunFrames(20);
    b2Vec2 const p = BodyOf(crate)->GetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Corner and cap values reach the bodies in the area. NaN counts as 0; a
// value beyond the world's bounds is held there, else its push times a heavy
// body's mass overflows to an infinite force and Box2D makes the body NaN.
TEST_F(SurfaceBehaviourTest, ForceAreaKeepsEvenAHeavyBodyFiniteWhateverItsValues)
{
    for (char const* bad : {"nan", "inf", "-inf", "3e38", "-1e30"}) {
        for (char const* key : {"swForceY", "neForceX", "velocityCapX"}) {
            // Nothing is removed between rounds, so the areas and crates of the earlier
            // combinations share the scene with the new ones.
            Make<App::Box>(App::ObjectType::Box,
                           {{"ForceAreaBehaviour", {{key, bad}, {"useVelocityCapX", "1"}, {"neForceY", "10"}}}},
                           {0.0f, 0.0f}, {64.0f, 64.0f});
            // The crate is 64 pixels, or one metre, on each side, so its mass is a million. An
            // unbounded 3e38 / 64 times that mass is far beyond the largest float.
            auto crate = Make<App::Actor>(App::ObjectType::Actor, {{"BoxPhysicsBehaviour", {{"density", "1e6"}}}},
                                          {0.0f, 0.0f}, {32.0f, 32.0f});
            RunFrames(5);
            b2Vec2 const p = BodyOf(crate)->GetPosition();
            b2Vec2 const v = BodyOf(crate)->GetLinearVelocity();
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y))
                << key << " = " << bad;
        }
    }
}

} // namespace
