/*
 * Takes a bird through rest, ride and flight home and checks what moves it from one state to the
 * next. A player touching the resting bird gets a forced speed, and the bird follows at an offset.
 * A wall or an enemy hit on the carrying bird ends that forced speed, and a bird that finds it
 * gone heads for its rest place, which can also be moved or restored from a snapshot. The tests
 * read state, position and clip between frames.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/helpers/HelperBirdBehaviour.h"

#include <gtest/gtest.h>

using App::HelperBirdBehaviour;
using MechanismTests::Around;
using MechanismTests::Props;

namespace {

class HelperBirdTest : public MechanismTests::MechanismScene {
protected:
    // A weightless bird resting at the point, showing "rest" until it flies.
    std::shared_ptr<App::Actor> Bird(b2Vec2 const& at, Props const& properties = {})
    {
        return StartActor(Around(at, 30, 20),
                          {{1, "BoxPhysicsBehaviour", {{"isGravitated", "0"}, {"fixedRotation", "1"}}},
                           {2, "HelperBirdBehaviour", properties}},
                          {{"defaultAnimation", "10"}});
    }

    static std::shared_ptr<HelperBirdBehaviour> BirdOf(std::shared_ptr<App::Actor> const& bird)
    {
        return BehaviourOf<HelperBirdBehaviour>(bird);
    }

    static std::shared_ptr<App::RuxPlayerBehaviour> PlayerOf(std::shared_ptr<App::Actor> const& player)
    {
        return BehaviourOf<App::RuxPlayerBehaviour>(player);
    }

    // Frames until the bird is in the state, at most `limit`.
    int RunUntil(std::shared_ptr<App::Actor> const& bird, HelperBirdBehaviour::State state, int limit = 300)
    {
        int frames = 0;
        while (BirdOf(bird)->GetState() != state && frames < limit) {
            RunFrame();
            ++frames;
        }
        // Returns the limit when the state never came, so a caller that asserts a smaller number
        // also learns that the state was reached.
        return frames;
    }
};

TEST_F(HelperBirdTest, PlayerTouchStartsARideTheBirdFollowsAndThenFliesHome)
{
    auto effect = StartEffect(7);
    auto player = StartPlayer({500, 330});
    auto bird = Bird({500, 300}, {{"followOffsetX", "5"}, {"followOffsetY", "-25"}, {"maxFlySpeed", "120"},
                                  {"effect", std::to_string(EffectClass)}});
    EXPECT_EQ(CurrentClip(*bird), "rest");
    EXPECT_GT(bird->GetZIndex(), player->GetZIndex()) << "drawn above the player";
    EXPECT_EQ(BodyOf(bird)->GetFixtureList()->GetFilterData().categoryBits, 0x0008);

    ASSERT_LT(RunUntil(bird, HelperBirdBehaviour::Riding), 60) << "the player falls onto it";
    EXPECT_EQ(CurrentClip(*bird), "flying");
    EXPECT_TRUE(PlayerOf(player)->HasForcedSpeed());
    EXPECT_EQ(LiveParticles(*effect), 7);

    player->SetScale({-1, 1});
    RunSeconds(0.2f);
    EXPECT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Riding);
    // The player now faces left, yet the offset is still +5: turning mirrors the bird's scale but
    // not its followOffsetX.
    EXPECT_NEAR(bird->GetPosition().x, player->GetPosition().x + 5.0f, 0.01f) << "at the offset after its glide";
    EXPECT_NEAR(bird->GetPosition().y, player->GetPosition().y - 25.0f, 0.01f);
    EXPECT_EQ(bird->GetScale(), b2Vec2(-1, 1)) << "facing as the player does";

    PlayerOf(player)->EndForcedSpeed(); // the player loses its lift for a reason of its own
    // Taken before the frame in which the bird notices the loss. That frame only switches the
    // state, so after two frames the bird has moved a single step of 150 / 60 = 2.5 pixels. The
    // maxFlySpeed of 120 does not limit the way home.
    b2Vec2 const from = bird->GetPosition();
    RunFrame();
    EXPECT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Returning);
    EXPECT_EQ(CurrentClip(*bird), "manic");
    RunFrame();
    EXPECT_NEAR((bird->GetPosition() - from).Length(), 2.5f, 0.01f) << "150 pixels per second";

    // Far away, the player cannot touch the bird again and start another ride.
    player->SetPosition({2000, 1500});
    RunUntil(bird, HelperBirdBehaviour::Resting);
    EXPECT_EQ(bird->GetPosition(), b2Vec2(500, 300));
    EXPECT_EQ(CurrentClip(*bird), "rest");
}

TEST_F(HelperBirdTest, RidingBirdHittingAWallEndsTheLift)
{
    auto player = StartPlayer({500, 330});
    auto bird = Bird({500, 300}, {{"followOffsetX", "0"}, {"followOffsetY", "-25"}});
    ASSERT_LT(RunUntil(bird, HelperBirdBehaviour::Riding), 60);
    // The wall's left edge is at 790. With an x offset of 0 the bird, 30 wide, makes for x 790 and
    // so gets up to 15 pixels into the wall.
    StartWall(Around({800, 300}, 20, 400));
    player->SetPosition({790, 330}); // the bird follows into the wall
    RunSeconds(0.2f); // its glide to the player's side lasts a tenth of a second
    EXPECT_FALSE(PlayerOf(player)->HasForcedSpeed());
    // The lift ends first, and the bird is given one more frame to see that and turn back.
    RunFrame();
    EXPECT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Returning);
}

TEST_F(HelperBirdTest, OnlyTheBirdCarryingThePlayerEndsItsLiftWhenHurt)
{
    auto player = StartPlayer({500, 330});
    auto carrier = Bird({500, 300});
    auto other = Bird({1500, 300});
    ASSERT_LT(RunUntil(carrier, HelperBirdBehaviour::Riding), 60);
    BirdOf(other)->OnHitByEnemy();
    EXPECT_TRUE(PlayerOf(player)->HasForcedSpeed()) << "a resting bird touching spikes is not the ride";
    BirdOf(carrier)->OnHitByEnemy();
    EXPECT_FALSE(PlayerOf(player)->HasForcedSpeed());
}

TEST_F(HelperBirdTest, MovedRestPlaceSendsARestingBirdThereFacingItsWay)
{
    auto bird = Bird({500, 300});
    // Takes effect at once: state and clip have changed before a frame has run.
    BirdOf(bird)->SetRestPosition({350, 300});
    EXPECT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Returning);
    EXPECT_EQ(CurrentClip(*bird), "manic");
    RunFrame();
    EXPECT_NEAR(bird->GetPosition().x, 497.5f, 0.01f);
    EXPECT_EQ(bird->GetScale(), b2Vec2(-1, 1)) << "flying left";
    // The trip is 150 pixels at 2.5 a frame, so 60 frames, and one of them has already run.
    int const frames = RunUntil(bird, HelperBirdBehaviour::Resting);
    EXPECT_NEAR(frames, 59, 1);
    EXPECT_EQ(bird->GetPosition(), b2Vec2(350, 300));
    EXPECT_EQ(CurrentClip(*bird), "rest") << "settles with its start animation, not \"flying\"";
    EXPECT_EQ(bird->GetScale(), b2Vec2(-1, 1)) << "the last facing stays";
}

TEST_F(HelperBirdTest, RestoredReturningBirdHeadsForTheSavedRestPlace)
{
    auto bird = Bird({500, 300});
    BirdOf(bird)->SetRestPosition({400, 300});
    // Twelve frames of 2.5 pixels bring the bird to about 470, still under way when the snapshot
    // is taken. The second after it is more than the last 70 pixels need, so the bird is at rest
    // before the restore.
    RunSeconds(0.2f);
    Level().TakeSnapshot();
    RunSeconds(1.0f);
    ASSERT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Resting);
    // This later rest place has to give way to the saved one, or the restored bird would fly to
    // 900 instead of 400.
    BirdOf(bird)->SetRestPosition({900, 300});
    Level().RestoreSnapshot();
    EXPECT_EQ(BirdOf(bird)->GetState(), HelperBirdBehaviour::Returning);
    EXPECT_EQ(BirdOf(bird)->GetRestPosition(), b2Vec2(400, 300));
    RunSeconds(1.0f);
    EXPECT_EQ(bird->GetPosition(), b2Vec2(400, 300));
}

} // namespace
