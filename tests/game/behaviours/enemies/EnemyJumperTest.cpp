/*
 * Places an enemy that waits on the ground and then leaps, and measures its launch velocity and
 * its jump timer. In the normal mode the timer counts only while the enemy stands on the ground;
 * StartJumping switches to a mode in which it also runs in the air, and StopJumping ends that. The
 * timer tests therefore lift the enemy off the ground first, so that the two modes can be told
 * apart.
 */
#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace HeroTests;
using App::EnemyJumperBehaviour;

namespace {

class EnemyJumperTest : public HeroScene {
protected:
    // The centre lies half its height above the ground, so it starts out standing. Physics comes
    // first in the record, as JumperVelocity reads it from index 0.
    std::shared_ptr<EnemyJumperBehaviour> Jumper(float x, Props properties = {})
    {
        jumperActor = Place(App::ObjectType::Actor, EnemyClass, FxTests::Around(b2Vec2(x, GroundY + 12.0f), 24, 24),
                            {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"fixedRotation", "1"}}},
                             BehaviourRecord{2, "EnemyJumperBehaviour", properties}});
        return std::dynamic_pointer_cast<EnemyJumperBehaviour>(jumperActor->GetBehaviours().at(1));
    }
    // In pixels per second, converted from the body's metres per second.
    b2Vec2 JumperVelocity() const
    {
        auto physics = std::dynamic_pointer_cast<App::BasePhysicsBehaviour>(jumperActor->GetBehaviours().at(0));
        return App::CollisionWorld::PixelsPerMetre * physics->GetBody()->GetLinearVelocity();
    }

    std::shared_ptr<App::Actor> jumperActor;
};

} // namespace

TEST_F(EnemyJumperTest, StandsForItsDelayThenLeapsTowardsTheObjectItFollows)
{
    Hero(b2Vec2(600.0f, 1500.0f)); // far right, out of the way
    auto jumper = Jumper(240.0f, {{"followClass", std::to_string(HeroClass)}});
    // The delay counts ground time, so the frames are counted only from the moment it has landed.
    ASSERT_TRUE(RunUntil([&] { return jumper->IsOnGround(); }, 30));
    int frames = 0;
    while (JumperVelocity().y <= 1.0f && frames < 120) {
        Run(1);
        ++frames;
    }
    // One second of ground time at two steps per frame.
    EXPECT_NEAR(frames / 60.0f, 1.0f, 0.05f);
    EXPECT_NEAR(JumperVelocity().x, 100.0f, 1.0f);
    EXPECT_NEAR(JumperVelocity().y, std::sqrt(1000.0f * 60.0f), 6.0f);
}

TEST_F(EnemyJumperTest, WithoutATargetItJumpsLeft)
{
    auto jumper = Jumper(240.0f, {{"jumpDelay", "0.2"}});
    ASSERT_TRUE(RunUntil([&] { return JumperVelocity().y > 1.0f; }, 60));
    EXPECT_NEAR(JumperVelocity().x, -100.0f, 1.0f);
}

// Values whose launch would overflow are held to the world's limit, so the
// jumper leaves at a finite speed and stays a finite body.
TEST_F(EnemyJumperTest, HeightsAndSpeedsTooLargeForAFiniteLaunchAreHeldToTheWorldLimit)
{
    auto jumper = Jumper(240.0f, {{"jumpHeight", "1e37"}, {"jumpXVelocity", "-3e38"}, {"jumpDelay", "0.1"}});
    // 1e37 itself fits in a float, but the launch speed is the root of 1000 times the height, and
    // 1e40 does not.
    EXPECT_FLOAT_EQ(jumper->GetJumpHeight(), 1.0e6f);
    ASSERT_TRUE(RunUntil([&] { return JumperVelocity().y > 1.0f; }, 60));
    EXPECT_TRUE(std::isfinite(JumperVelocity().x) && std::isfinite(JumperVelocity().y));
    Run(5);
    EXPECT_TRUE(std::isfinite(jumperActor->GetPosition().x) && std::isfinite(jumperActor->GetPosition().y));
}

TEST_F(EnemyJumperTest, SpecialModeKeepsTheClockRunningInTheAirAndWrapsIt)
{
    // A negative height has no real square root and so no launch speed.
    auto jumper = Jumper(240.0f, {{"jumpHeight", "-5"}});
    EXPECT_FLOAT_EQ(jumper->GetJumpHeight(), 60.0f) << "a height without a launch speed takes the default";
    jumperActor->SetPosition(b2Vec2(240.0f, 900.0f)); // in the air
    Run(1);
    jumper->StartJumping(0.95f, 1.0f);
    Run(6); // 0.1 s
    // The clock wraps by subtracting the delay: 0.95 + 0.1 = 1.05, less 1.0 leaves 0.05.
    EXPECT_NEAR(jumper->GetJumpTimer(), 0.05f, 1e-3f);
    jumper->StopJumping();
    Run(1);
    // Still in the air, so after the reset the normal mode leaves the timer at zero.
    EXPECT_EQ(jumper->GetJumpTimer(), 0.0f);
}

TEST_F(EnemyJumperTest, ASnapshotBringsBackTheTimerAndTheMode)
{
    auto jumper = Jumper(240.0f);
    jumperActor->SetPosition(b2Vec2(240.0f, 900.0f));
    jumper->StartJumping(0.3f, 0.7f);
    App::SaveState store;
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    jumper->SaveState(scope);
    // Changes both the timer and the mode, so that neither can match by chance after the restore.
    jumper->StopJumping();
    Run(3);
    jumper->RestoreState(scope);
    EXPECT_FLOAT_EQ(jumper->GetJumpTimer(), 0.3f);
    // Three frames add 0.05 s. In the normal mode the timer would stand still here, since the
    // enemy is in the air.
    Run(3);
    EXPECT_NEAR(jumper->GetJumpTimer(), 0.35f, 1e-4f) << "still in special mode";
}
