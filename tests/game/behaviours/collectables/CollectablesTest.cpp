/*
 * Checks what happens when a player touches potions, the salamander and coins: the item goes off,
 * a sound plays and the shared particle effect bursts where the item was. Tests place items at
 * known points and set the player's position onto them; the contact arises only while Run steps
 * the scene, so results are read after a run. Coins are one grid object whose behaviour keeps the
 * set of cells still to be collected. Snapshots taken before a collection are used to bring items
 * back.
 */
#include "game/behaviours/collectables/CoinGroupBehaviour.h"
#include "game/behaviours/collectables/CollectableObjectBehaviour.h"

#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::ActletMatrix;
using App::RuxPlayerBehaviour;

class CollectablesTest : public SwitchScene {
protected:
    std::shared_ptr<App::Actor> PlaceItem(std::string const& kind, b2Vec2 const& at, Props properties = {})
    {
        properties.emplace("effect", std::to_string(EffectClass));
        return PlaceActor(Around(at, 20, 20), {{kind, properties}});
    }

    // The class id also picks the clip set, so a test can pass EmptyClipSet to get cells whose
    // clips have no length.
    std::shared_ptr<ActletMatrix> PlaceCoins(b2AABB const& box, Props object = {}, std::uint64_t classId = ClipSet)
    {
        ObjectRecord record = Object(App::ObjectType::ActletMatrix, box,
                                     {{"CoinGroupBehaviour", {{"effect", std::to_string(EffectClass)}}}}, object);
        record.classId = classId;
        return Place<ActletMatrix>(record);
    }

    static std::shared_ptr<RuxPlayerBehaviour> Hero(std::shared_ptr<App::Actor> const& player)
    {
        return BehaviourOf<RuxPlayerBehaviour>(player);
    }
    static bool IsPhysicsOn(std::shared_ptr<App::Actor> const& actor)
    {
        return BehaviourOf<App::BasePhysicsBehaviour>(actor)->GetBody()->IsEnabled();
    }
};

TEST_F(CollectablesTest, PotionsAndTheSalamanderAreCollectedOnceWithTheirSoundAndBurst)
{
    auto effect = PlaceEffect();
    auto player = PlacePlayer(Around({100, 100}, 16, 16));
    // A second fixture on the player: two contacts begin with the item in one sub-step.
    b2PolygonShape extra;
    extra.SetAsBox(0.1f, 0.1f);
    BodyOf(player)->CreateFixture(&extra, 1.0f);
    auto salamander = PlaceItem("CollectableSalamanderBehaviour", {100, 100});
    auto untobo = PlaceItem("UntoboPotionBehaviour", {300, 100});
    // The bonus is not a number here; the potion must still be collected like the others.
    auto speed = PlaceItem("SpeedPotionBehaviour", {500, 100}, {{"speedBonus", "nan"}});
    ASSERT_FALSE(Hero(player)->IsSalamanderCollected());

    Run(3);
    EXPECT_TRUE(Hero(player)->IsSalamanderCollected());
    EXPECT_FALSE(salamander->IsVisible());
    EXPECT_FALSE(IsPhysicsOn(salamander));
    EXPECT_EQ(Playing("axolotl"), 1);
    EXPECT_EQ(LiveParticles(*effect), 5);
    EXPECT_EQ(effect->GetPosition(), b2Vec2(100, 100));

    player->SetPosition({300, 100});
    Run(3);
    EXPECT_TRUE(Hero(player)->IsUntoboActive());
    EXPECT_FALSE(untobo->IsVisible());
    player->SetPosition({500, 100});
    Run(3);
    EXPECT_FALSE(speed->IsVisible());
    EXPECT_EQ(Playing("axolotl"), 3);
    EXPECT_EQ(LiveParticles(*effect), 15) << "every item bursts the one shared effect";
}

TEST_F(CollectablesTest, OnlyThePlayerCollectsAndOtherBodiesPassThrough)
{
    auto item = PlaceItem("CollectableSalamanderBehaviour", {100, 100});
    auto ball = PlaceActor(Around({100, 140}, 10, 10), {{"BoxPhysicsBehaviour", {}}});
    Run(30);
    EXPECT_TRUE(item->IsVisible());
    // Gravity pulls the ball from y 140 past the item at 100; had it come to rest on the item, it
    // would have stayed above 100.
    EXPECT_LT(ball->GetPosition().y, 80.0f) << "the item is a sensor";
    EXPECT_EQ(Playing("axolotl"), 0);
}

TEST_F(CollectablesTest, UntoboPotionWithoutPlayerDoesNothingButDisappear)
{
    auto potion = PlaceItem("UntoboPotionBehaviour", {100, 100});
    // A body that carries the player's behaviour but joined after the potion started is not its player.
    auto late = PlacePlayer(Around({100, 100}, 16, 16));
    Run(2);
    // The potion goes off on contact even so; only the effect on the player and the sound are
    // missing.
    EXPECT_FALSE(potion->IsVisible());
    EXPECT_FALSE(Hero(late)->IsUntoboActive());
    EXPECT_EQ(Playing("axolotl"), 0);
}

TEST_F(CollectablesTest, RestoreBeforeTheCollectionBringsTheItemBackToBeCollectedAgain)
{
    auto player = PlacePlayer(Around({400, 100}, 16, 16));
    auto item = PlaceItem("SpeedPotionBehaviour", {100, 100});
    Run(2);
    Level().TakeSnapshot();
    player->SetPosition({100, 100});
    Run(2);
    ASSERT_FALSE(item->IsVisible());

    Level().RestoreSnapshot();
    EXPECT_TRUE(item->IsVisible());
    EXPECT_TRUE(IsPhysicsOn(item));
    player->SetPosition({100, 100});
    Run(2);
    EXPECT_FALSE(item->IsVisible());
    // The sound count is not rolled back by the restore: one is from before it and one from the
    // second collection.
    EXPECT_EQ(Playing("axolotl"), 2);
}

TEST_F(CollectablesTest, CoinsAreCountedCellByCellAndTheGroupGoesOffWithTheLast)
{
    auto effect = PlaceEffect();
    auto player = PlacePlayer(Around({600, 100}, 8, 8));
    // The box is 96 units wide and splits into cells of 32, so the centres lie at x 268, 300 and
    // 332, the points the player visits below. The small player touches one cell at a time.
    auto coins = PlaceCoins(FxTests::Box(252, 84, 348, 116));
    auto group = BehaviourOf<App::CoinGroupBehaviour>(coins);
    ASSERT_EQ(group->GetActiveCells(), (std::set<int>{0, 1, 2}));
    Level().TakeSnapshot();

    player->SetPosition({268, 100});
    Run(2);
    EXPECT_EQ(group->GetActiveCells(), (std::set<int>{1, 2}));
    EXPECT_EQ(Hero(player)->GetCoinsCollected(), 1);
    EXPECT_EQ(Playing("coin"), 1);
    EXPECT_EQ(effect->GetPosition(), b2Vec2(268, 100)) << "the burst is at the cell";

    for (float x : {300.0f, 332.0f}) {
        player->SetPosition({x, 100});
        Run(2);
    }
    EXPECT_EQ(Hero(player)->GetCoinsCollected(), 3);
    EXPECT_EQ(Playing("coin"), 3);
    // The body is off once the set of cells is empty, so the restore below has to bring back both
    // the cells and the body.
    EXPECT_FALSE(group->GetBody()->IsEnabled());

    Level().RestoreSnapshot();
    EXPECT_EQ(group->GetActiveCells(), (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(group->GetBody()->IsEnabled());
}

TEST_F(CollectablesTest, CoinCellsShowADiamondOnAWaveAcrossTheGrid)
{
    auto coins = PlaceCoins(FxTests::Box(250, 75, 350, 125), {{"actletWidth", "50"}, {"actletHeight", "50"}});
    ASSERT_EQ(coins->GetCellCount(), 2);
    auto first = coins->GetCellAnimation(0);
    auto second = coins->GetCellAnimation(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetAnimationName().rfind("diamond ", 0), 0U);
    // Cells centred at (275, 100) and (325, 100): phases -0.875 s and -1.125 s in a one-second clip.
    EXPECT_NEAR(TimeOf(first), 0.125f, 1e-4f);
    // Negative phases wrap into the clip by adding whole seconds: -0.875 + 1 = 0.125 for the first
    // cell and -1.125 + 2 = 0.875 for the second.
    EXPECT_NEAR(TimeOf(second), 0.875f, 1e-4f);
}

TEST_F(CollectablesTest, CoinsOfClipsWithoutLengthStartWithoutFault)
{
    // The box holds two cells of 32. Clips of length zero leave no span to wrap a wave phase into,
    // and both cells must still count as active.
    auto coins = PlaceCoins(FxTests::Box(0, 0, 64, 32), {}, EmptyClipSet);
    EXPECT_EQ(BehaviourOf<App::CoinGroupBehaviour>(coins)->GetActiveCells().size(), 2U);
}

} // namespace
