// Checkpoints and the level end among the level's other objects: what a
// death brings back, and what the goal plays.
#include "game/behaviours/collectables/CoinGroupBehaviour.h"
#include "game/behaviours/goals/CheckpointBehaviour.h"
#include "game/behaviours/goals/LevelEndBehaviour.h"

#include "support/SwitchScene.h"

#include <set>

namespace {

using namespace SwitchTests;
using App::CheckpointBehaviour;
using App::RuxPlayerBehaviour;

class GoalSequenceTest : public SwitchScene {};

TEST_F(GoalSequenceTest, ADeathRestoresTheLevelAsTheFiredCheckpointSavedIt)
{
    // Three coins centred at x 268, 300 and 332; the hero starts on the first.
    auto player = PlacePlayer(Around({268, 100}, 16, 16));
    auto hero = BehaviourOf<RuxPlayerBehaviour>(player);
    auto coins = Place<App::ActletMatrix>(
        Object(App::ObjectType::ActletMatrix, FxTests::Box(252, 84, 348, 116),
               {{"CoinGroupBehaviour", {{"effect", std::to_string(EffectClass)}}}}));
    auto group = BehaviourOf<App::CoinGroupBehaviour>(coins);
    auto post = PlaceActor(Around({500, 100}, 16, 100),
                           {{"BoxPhysicsBehaviour", {{"staticPosition", "1"}}}, {"CheckpointBehaviour", {}}});
    auto checkpoint = BehaviourOf<CheckpointBehaviour>(post);
    Run(2);
    ASSERT_EQ(hero->GetCoinsCollected(), 1);

    // Through the checkpoint: the snapshot it asks for is taken with the
    // hero already past it, so the restored hero does not touch it again.
    player->SetPosition({500, 100});
    Run(1);
    ASSERT_EQ(checkpoint->GetState(), CheckpointBehaviour::Fired);
    player->SetPosition({420, 100});
    Run(2);
    for (float x : {300.0f, 332.0f}) {
        player->SetPosition({x, 100});
        Run(2);
    }
    ASSERT_EQ(hero->GetCoinsCollected(), 3);
    // Far off the hero falls out of the level; that far away the checkpoint re-arms.
    player->SetPosition({1000, -20});
    Run(2);
    ASSERT_TRUE(hero->IsDead());
    ASSERT_EQ(checkpoint->GetState(), CheckpointBehaviour::Armed);

    for (int frame = 0; frame < 200 && hero->IsDead(); ++frame) {
        Run();
    }
    ASSERT_FALSE(hero->IsDead()) << "restored";
    EXPECT_EQ(hero->GetCoinsCollected(), 1) << "the coins taken after the checkpoint are back";
    EXPECT_EQ(group->GetActiveCells(), (std::set<int>{1, 2}));
    EXPECT_EQ(checkpoint->GetState(), CheckpointBehaviour::Fired);
    EXPECT_NEAR(player->GetPosition().x, 420.0f, 1.0f);
    EXPECT_TRUE(player->IsVisible());
}

TEST_F(GoalSequenceTest, TheLevelEndPlaysItsFanfareOnceForALandingOfTwoFixtures)
{
    // The goal finds the hero when it starts.
    auto player = PlacePlayer(Around({200, 130}, 16, 16));
    auto goal = PlaceActor(Around({200, 100}, 64, 32), {{"LevelEndBehaviour", {{"staticPosition", "1"}}}});
    b2PolygonShape extra;
    extra.SetAsBox(0.1f, 0.1f, b2Vec2(0.0f, -0.1f), 0.0f);
    BodyOf(player)->CreateFixture(&extra, 1.0f);
    Push(player, {0, -200});
    Run(30);
    ASSERT_TRUE(BehaviourOf<RuxPlayerBehaviour>(player)->HasWon());
    EXPECT_EQ(Playing("fanfare"), 1);
    EXPECT_FALSE(BehaviourOf<App::LevelEndBehaviour>(goal)->IsPhysicsActive());
}

} // namespace
