#include "game/behaviours/player/HeroScene.h"

#include "game/behaviours/goals/CheckpointBehaviour.h"
#include "game/behaviours/goals/LevelEndBehaviour.h"
#include "game/behaviours/goals/LevelWarpBehaviour.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Box.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace HeroTests;

class GoalTest : public HeroScene {
protected:
    template <typename T>
    static std::shared_ptr<T> First(App::IObject const& object)
    {
        for (auto const& behaviour : object.GetBehaviours()) {
            if (auto typed = std::dynamic_pointer_cast<T>(behaviour)) {
                return typed;
            }
        }
        return {};
    }

    // A checkpoint: a box body the checkpoint turns into a sensor.
    std::shared_ptr<App::CheckpointBehaviour> Checkpoint(b2Vec2 const& at, Props const& properties = {})
    {
        auto actor = Place(App::ObjectType::Actor, CrateClass, FxTests::Around(at, 16, 400),
                           {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
                            BehaviourRecord{2, "CheckpointBehaviour", properties}});
        return First<App::CheckpointBehaviour>(*actor);
    }
};

TEST_F(GoalTest, LandingOnTheLevelEndCompletesTheLevelOnceAndSwitchesItOff)
{
    auto results = AddResults();
    Hero(b2Vec2(300, GroundY + 80));
    // The goal stands on the ground; the hero drops onto its top.
    auto goal = Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 16), 64, 32),
                      {BehaviourRecord{1, "LevelEndBehaviour", {{"staticPosition", "0"}}}});
    auto end = First<App::LevelEndBehaviour>(*goal);
    EXPECT_EQ(end->GetBody()->GetType(), b2_kinematicBody);
    ASSERT_TRUE(RunUntil([&] { return hero->HasWon(); }, 240));
    Run(30);
    EXPECT_FALSE(end->IsPhysicsActive());
    EXPECT_FALSE(end->GetBody()->IsEnabled());
}

TEST_F(GoalTest, RunningIntoTheLevelEndsSideDoesNotCompleteTheLevel)
{
    auto goal = Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 100), 32, 200),
                      {BehaviourRecord{1, "LevelEndBehaviour", {}}});
    Hero(b2Vec2(200, GroundY + HeroHalf));
    Press("rght");
    Run(240);
    EXPECT_FALSE(hero->HasWon());
    EXPECT_TRUE(First<App::LevelEndBehaviour>(*goal)->IsPhysicsActive());
}

TEST_F(GoalTest, WarpHandsTheHeroItsLevelOnceAndIgnoresOtherBodies)
{
    auto warp = Place<App::Box>(App::ObjectType::Box, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 40), 64, 80),
                                {BehaviourRecord{1, "LevelWarpBehaviour", {{"level", "7"}}}});
    auto behaviour = First<App::LevelWarpBehaviour>(*warp);
    // A crate falls through the doorway: nothing happens.
    Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 60), 8, 8),
          {BehaviourRecord{1, "BoxPhysicsBehaviour", {}}});
    Run(30);
    EXPECT_FALSE(behaviour->HasFired());
    Hero(b2Vec2(300, GroundY + 60));
    ASSERT_TRUE(RunUntil([&] { return behaviour->HasFired(); }, 60));
    EXPECT_TRUE(hero->IsWarping());
}

TEST_F(GoalTest, WarpWithoutALevelNeverFires)
{
    auto warp = Place<App::Box>(App::ObjectType::Box, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 40), 64, 80),
                                {BehaviourRecord{1, "LevelWarpBehaviour", {}}});
    Hero(b2Vec2(300, GroundY + 60));
    Run(60);
    EXPECT_FALSE(First<App::LevelWarpBehaviour>(*warp)->HasFired());
    EXPECT_FALSE(hero->IsWarping());
}

TEST_F(GoalTest, CheckpointSavesOnceRearmsBeyondItsDistanceAndResetsTheOthers)
{
    // The checkpoints find the hero when they start, as a level's objects do.
    Hero(b2Vec2(300, GroundY + HeroHalf));
    auto first = Checkpoint(b2Vec2(300, GroundY), {{"reactivateDistX", "100"}});
    auto second = Checkpoint(b2Vec2(900, GroundY));
    ASSERT_TRUE(RunUntil([&] { return first->GetState() == App::CheckpointBehaviour::Fired; }, 30));
    // Bouncing on the spot never saves again: the level's snapshot was asked for once.
    Run(60);
    EXPECT_EQ(first->GetState(), App::CheckpointBehaviour::Fired);
    // Away to the second checkpoint: the first re-arms by distance, then the
    // second's firing resets it.
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return second->GetState() == App::CheckpointBehaviour::Fired; }, 900));
    EXPECT_EQ(first->GetState(), App::CheckpointBehaviour::Armed);
}

// However the hero passes a flag standing on the ground, through it or over
// it in the air within its reach, from either side, the checkpoint saves the
// level there, so that a death brings the hero back to it; a pass far above
// it or a jump across it (a restore, a warp) is no pass.
TEST_F(GoalTest, CheckpointSavesForAPassThroughOrOverItsFlagButNotFarAboveOrAJumpAcross)
{
    struct Case {
        char const* what;
        float height; // of the hero's centre above the ground
        float way;    // 1: rightwards, -1: leftwards
        float step;   // pixels a frame
        bool saves;
    };
    Hero(b2Vec2(0, GroundY + 20), {{"isGravitated", "0"}});
    float flagX = 300.0f;
    // The flag is 48 high: over its top the hero (16 high) touches nothing.
    for (Case const& c : {Case{"through it", 20, 1, 2.5f, true}, Case{"just over it", 70, 1, 2.5f, true},
                          Case{"high over it, leftwards", 150, -1, 2.5f, true},
                          Case{"far above its reach", 260, 1, 2.5f, false},
                          Case{"jumped across", 70, 1, 100.0f, false}}) {
        SCOPED_TRACE(c.what);
        Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(flagX, GroundY + 24), 32, 48),
              {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
               BehaviourRecord{2, "CheckpointBehaviour", {}}});
        for (float x = -100.0f; x <= 100.0f; x += c.step) {
            b2Vec2 const at(flagX + c.way * x, GroundY + c.height);
            HeroBody()->SetTransform(App::CollisionWorld::MetresPerPixel * at, 0.0f);
            HeroBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
            Run(1);
        }
        // The last place seen, and a snapshot asked for then taken.
        Run(2);
        // Where a death would bring the hero back: by this flag, or by an earlier one.
        Level().RestoreSnapshot();
        float const back = App::CollisionWorld::PixelsPerMetre * HeroBody()->GetPosition().x;
        EXPECT_EQ(std::fabs(back - flagX) < 120.0f, c.saves) << "restored at x " << back;
        flagX += 700.0f;
    }
}

TEST_F(GoalTest, InitialCheckpointStartsFiredAndKeepsItsStateThroughASnapshot)
{
    auto checkpoint = Checkpoint(b2Vec2(300, GroundY), {{"initial", "1"}});
    EXPECT_EQ(checkpoint->GetState(), App::CheckpointBehaviour::Fired);
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    checkpoint->SaveState(scope);
    checkpoint->Deactivate();
    checkpoint->RestoreState(scope);
    EXPECT_EQ(checkpoint->GetState(), App::CheckpointBehaviour::Fired);
}

TEST_F(GoalTest, SpringBouncesTheHeroAtLeastToItsJumpPower)
{
    Place<App::ActletMatrix>(App::ObjectType::ActletMatrix, CrateClass,
                             FxTests::Around(b2Vec2(300, GroundY + 16), 96, 32),
                             {BehaviourRecord{1, "BoxGroupPhysicsBehaviour", {}},
                              BehaviourRecord{2, "SpringBehaviour", {{"jumpPower", "400"}}}},
                             {{"actletWidth", "32"}, {"actletHeight", "32"}});
    Hero(b2Vec2(300, GroundY + 60));
    float highest = 0.0f;
    for (int i = 0; i < 180; ++i) {
        Run(1);
        highest = std::max(highest, HeroHeight());
    }
    // 400 above the spring's top (32 above the ground).
    EXPECT_GT(highest, 32.0f + 400.0f - 30.0f);
}

TEST_F(GoalTest, DeadlyBodyKillsTheHero)
{
    Place(App::ObjectType::Actor, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 8), 64, 16),
          {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
           BehaviourRecord{2, "DeadlyBehaviour", {}}});
    Hero(b2Vec2(300, GroundY + 60));
    EXPECT_TRUE(RunUntil([&] { return hero->IsDead(); }, 120));
}

TEST_F(GoalTest, TheTrampolineThrowsTheHeroBackToItsPeakEvenAfterALandingInsideTheLaunchSpacing)
{
    float const top = GroundY + 32.0f;
    Place<App::ActletMatrix>(App::ObjectType::ActletMatrix, CrateClass, FxTests::Around(b2Vec2(300, GroundY + 16), 96, 32),
                             {BehaviourRecord{1, "BoxGroupPhysicsBehaviour", {}},
                              BehaviourRecord{2, "TrampolineBehaviour", {}}},
                             {{"actletWidth", "32"}, {"actletHeight", "32"}});
    float const dropHeight = 300.0f;
    Hero(b2Vec2(300, top + HeroHalf + dropHeight));
    // Just above the top the hero is thrown down: that launch starts the
    // hero's launch spacing, and the landing comes inside it.
    ASSERT_TRUE(RunUntil([&] { return heroActor->GetPosition().y - HeroHalf - top < 8.0f; }, 240));
    hero->Bounce(b2Vec2(0.0f, -1.0f), 0.0f);
    ASSERT_TRUE(RunUntil([&] { return HeroVelocity().y > 0.0f; }, 30));
    float highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Run(1);
        highest = std::max(highest, heroActor->GetPosition().y - HeroHalf - top);
    }
    // An ordinary rebound rises one jump (80 pixels); the trampoline goes back up to the drop height.
    EXPECT_GT(highest, dropHeight - 20.0f);
}

} // namespace
