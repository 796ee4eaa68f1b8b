/*
 * Sets a walking enemy on small ground layouts, runs frames, and checks where it turns, when it
 * falls and what a snapshot restore brings back. The tests with ground lay it before the walker,
 * because PlaceWalker assumes a surface at y 20. After the frames they read the position, the
 * direction flag and the current animation, which have to agree.
 */
#include "game/behaviours/enemies/WalkBehaviour.h"

#include "support/SwitchScene.h"

#include <algorithm>

namespace {

using namespace SwitchTests;
using App::WalkBehaviour;

class WalkBehaviourTest : public SwitchScene {
protected:
    // A 32 by 32 walker (unless told otherwise) standing on the ground at x.
    std::shared_ptr<App::Actor> PlaceWalker(float x, Props walk = {}, float height = 32.0f)
    {
        // The centre sits half the height above the ground's top: 32 high gives y = 20 + 16 = 36,
        // and 8 high gives 24. With zero friction the ground does not brake the walker.
        return PlaceActor(Around({x, 20.0f + height / 2.0f}, 32, height),
                          {{"BoxPhysicsBehaviour", {{"fixedRotation", "1"}, {"friction", "0"}, {"restitution", "0"}}},
                           {"WalkBehaviour", walk}});
    }

    // Runs the frames and reports the range of x the walker covered.
    std::pair<float, float> Track(std::shared_ptr<App::Actor> const& walker, int frames)
    {
        float low = walker->GetPosition().x;
        float high = low;
        for (int i = 0; i < frames; ++i) {
            Run();
            low = std::min(low, walker->GetPosition().x);
            high = std::max(high, walker->GetPosition().x);
        }
        return {low, high};
    }
};

TEST_F(WalkBehaviourTest, WalkerPatrolsItsPlatformTurningAtBothEdgesWithoutFalling)
{
    PlaceGround(FxTests::Box(0, 0, 300, 20));
    auto walker = PlaceWalker(150);
    auto walk = BehaviourOf<WalkBehaviour>(walker);
    EXPECT_TRUE(walk->IsWalkingRight());
    EXPECT_EQ(walker->GetCurrentAnimation(), walker->GetAnimationInstance("walkRight", "walkRight"));

    auto const [low, high] = Track(walker, 600);
    EXPECT_GT(high, 270.0f) << "it walks to the right edge";
    EXPECT_LT(low, 30.0f) << "and back to the left edge";
    EXPECT_LT(high, 300.0f);
    EXPECT_GT(low, 0.0f);
    EXPECT_NEAR(walker->GetPosition().y, 36.0f, 1.0f) << "still on the platform";
}

TEST_F(WalkBehaviourTest, WalkerTurnsAwayFromAWallItRunsInto)
{
    PlaceGround(FxTests::Box(0, 0, 600, 20));
    PlaceGround(FxTests::Box(250, 20, 270, 100));
    // The wall's face is at x 250 and the walker reaches 16 to each side, so its centre meets the
    // wall at about 234.
    auto walker = PlaceWalker(150);
    auto const [low, high] = Track(walker, 120);
    EXPECT_LT(high, 250.0f);
    EXPECT_FALSE(BehaviourOf<WalkBehaviour>(walker)->IsWalkingRight());
    EXPECT_EQ(walker->GetCurrentAnimation(), walker->GetAnimationInstance("walkLeft", "walkLeft"));
    // Ten pixels back from the farthest point shows that it walks away, not only that the flag has
    // flipped.
    EXPECT_LT(walker->GetPosition().x, high - 10.0f);
    (void)low;
}

TEST_F(WalkBehaviourTest, WalkerThatDoesNotReverseWalksOffTheEdgeAndFalls)
{
    PlaceGround(FxTests::Box(0, 0, 300, 20));
    auto walker = PlaceWalker(250, {{"reverseAtEdge", "0"}, {"walkLeft", "0"}});
    Run(120);
    EXPECT_GT(walker->GetPosition().x, 300.0f);
    EXPECT_LT(walker->GetPosition().y, 0.0f);
}

TEST_F(WalkBehaviourTest, FlatWalkerStillTurnsAtWalls)
{
    PlaceGround(FxTests::Box(0, 0, 600, 20));
    PlaceGround(FxTests::Box(250, 20, 270, 100));
    // Only the height changes: the box is still 32 wide but spans just y 20 to 28, so it meets the
    // wall close to the ground.
    auto walker = PlaceWalker(150, {{"walkSpeed", "100"}}, 8.0f);
    Run(120);
    EXPECT_FALSE(BehaviourOf<WalkBehaviour>(walker)->IsWalkingRight());
    EXPECT_LT(walker->GetPosition().x, 240.0f);
}

TEST_F(WalkBehaviourTest, RestoreBringsBackTheFlagsAndTheLookOfTheRestoredDirection)
{
    PlaceGround(FxTests::Box(0, 0, 600, 20));
    auto walker = PlaceWalker(300, {{"walkLeft", "1"}, {"walkSpeed", "60"}});
    auto walk = BehaviourOf<WalkBehaviour>(walker);
    Run(10);
    ASSERT_FALSE(walk->IsWalkingRight());
    float const x = walker->GetPosition().x;
    EXPECT_LT(x, 300.0f);
    Level().TakeSnapshot();

    // Turning right after the snapshot makes the direction differ from the saved one, so the
    // checks below show that the restore sets it back.
    walk->WalkRight(false);
    Run(10);
    EXPECT_GT(walker->GetPosition().x, x);
    Level().RestoreSnapshot();
    EXPECT_FALSE(walk->IsWalkingRight());
    EXPECT_FLOAT_EQ(walk->GetWalkSpeed(), 60.0f);
    EXPECT_EQ(walker->GetCurrentAnimation(), walker->GetAnimationInstance("walkLeft", "walkLeft"));
    Run(10);
    EXPECT_LT(walker->GetPosition().x, x);
}

TEST_F(WalkBehaviourTest, WalkerWithoutPhysicsStaysInert)
{
    auto walker = PlaceActor(Around({100, 100}, 32, 32), {{"WalkBehaviour", {{"walkLeft", "1"}}}});
    Run(5);
    // Without a physics behaviour the walkLeft property has no effect: the direction reads right
    // and the speed zero.
    EXPECT_TRUE(BehaviourOf<WalkBehaviour>(walker)->IsWalkingRight());
    EXPECT_FLOAT_EQ(BehaviourOf<WalkBehaviour>(walker)->GetWalkSpeed(), 0.0f);
}

} // namespace
