/*
 * Checks blocks that break after enough hits, by stepping a physics scene in which a player is
 * thrown at a block and then taken away again. A test places the player, block and any effect it
 * needs, then moves the player with Bump or by hand, and the contacts carry the hit to the
 * behaviour. Results are read back from the damage count, the block's visibility and body, the
 * frozen clip that serves as a damage gauge, the sounds and the particles.
 */
#include "game/behaviours/collectables/BreakableBehaviour.h"

#include "support/SwitchScene.h"

#include <cmath>

namespace {

using namespace SwitchTests;
using App::BreakableBehaviour;

class BreakableBehaviourTest : public SwitchScene {
protected:
    static constexpr std::uint64_t GaugeClip = 9;

    std::shared_ptr<App::Actor> PlaceBlock(Props breakable)
    {
        // emplace keeps an "explosionActor" the caller already passed, so the default effect
        // applies only when a test names none.
        breakable.emplace("explosionActor", std::to_string(EffectClass));
        return PlaceActor(Around({200, 100}, 32, 32),
                          {{"BoxPhysicsBehaviour", {{"staticPosition", "1"}}}, {"BreakableBehaviour", breakable}},
                          {{"defaultAnimation", std::to_string(GaugeClip)}});
    }

    // The player comes up against the block from below (or down onto it from above) and moves clear again.
    void Bump(std::shared_ptr<App::Actor> const& player, bool fromBelow = true)
    {
        player->SetPosition({200, fromBelow ? 70.0f : 130.0f});
        Push(player, {0, fromBelow ? 300.0f : -300.0f});
        Run(6);
        // Taking the player 400 units away ends the contact, and the longer run after it lets the
        // immunity of this hit pass, so that the next Bump counts as a hit of its own.
        player->SetPosition({600, 100});
        Push(player, {0, 0});
        Run(15);
    }
};

TEST_F(BreakableBehaviourTest, BlockBreaksFromBelowAfterItsHitsShowingTheDamageOnTheWay)
{
    auto effect = PlaceEffect();
    auto player = PlacePlayer(Around({600, 100}, 16, 16));
    auto block = PlaceBlock({{"hp", "3"}, {"hpOnBottomHit", "1"}});
    auto breakable = BehaviourOf<BreakableBehaviour>(block);
    auto gauge = block->GetCurrentAnimation();
    ASSERT_TRUE(gauge);
    EXPECT_FLOAT_EQ(TimeOf(gauge), 0.0f);

    Bump(player, false);
    Bump(player, false);
    EXPECT_EQ(breakable->GetDamage(), 0) << "landing on top is no bottom hit";

    Bump(player);
    EXPECT_EQ(breakable->GetDamage(), 1);
    // The readings fit damage / (hp - 1): with hp 3 the first hit gives 1 / 2 = 0.5 and the second
    // 2 / 2 = 1, the full gauge just before the hit that breaks the block.
    EXPECT_FLOAT_EQ(TimeOf(gauge), 0.5f);
    Run(20);
    EXPECT_FLOAT_EQ(TimeOf(gauge), 0.5f) << "the gauge stays frozen";
    Bump(player);
    EXPECT_FLOAT_EQ(TimeOf(gauge), 1.0f);
    EXPECT_EQ(Playing("smallexplosion"), 2);
    EXPECT_TRUE(block->IsVisible());

    Bump(player);
    EXPECT_TRUE(breakable->IsBroken());
    EXPECT_FALSE(block->IsVisible());
    EXPECT_FALSE(BodyOf(block)->IsEnabled());
    EXPECT_EQ(Playing("enemyexplosion"), 1);
    EXPECT_EQ(LiveParticles(*effect), 5);
    EXPECT_EQ(effect->GetPosition(), b2Vec2(200, 100));
}

TEST_F(BreakableBehaviourTest, HitWithinTheImmunityOfTheLastOneDoesNotCount)
{
    auto player = PlacePlayer(Around({600, 100}, 16, 16));
    auto block = PlaceBlock({{"hp", "5"}, {"hpOnBottomHit", "1"}});
    player->SetPosition({200, 70});
    Push(player, {0, 300});
    Run(4);
    // Putting the player back below without the pause that Bump makes brings a second contact soon
    // after the first; damage 1 rather than 2 shows that it was ignored.
    player->SetPosition({200, 70});
    Push(player, {0, 300});
    Run(4);
    EXPECT_EQ(BehaviourOf<BreakableBehaviour>(block)->GetDamage(), 1);
}

TEST_F(BreakableBehaviourTest, OneHitBlocksBreakAtTheFirstHitWithoutABrokenGauge)
{
    // An hp of 1 would make a divisor of hp - 1 zero, and 0 or -2 would make it negative, so the
    // gauge's time is checked to be finite and within the clip.
    for (char const* hp : {"0", "1", "-2"}) {
        auto player = PlacePlayer(Around({600, 100}, 16, 16));
        auto block = PlaceBlock({{"hp", hp}, {"hpOnBottomHit", "1"}});
        auto gauge = block->GetCurrentAnimation();
        EXPECT_FLOAT_EQ(TimeOf(gauge), 0.0f) << hp;
        Bump(player);
        EXPECT_TRUE(BehaviourOf<BreakableBehaviour>(block)->IsBroken()) << hp;
        float const time = TimeOf(gauge);
        EXPECT_TRUE(std::isfinite(time) && time >= 0.0f && time <= gauge->GetEndTime()) << hp;
        block->SetVisible(false);
        // The next round places its player on the same spot, so the old body is switched off to
        // keep out of its way.
        BodyOf(player)->SetEnabled(false);
    }
}

TEST_F(BreakableBehaviourTest, OrdinaryBodiesDoNoDamage)
{
    auto ball = PlaceActor(Around({200, 70}, 16, 16), {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}}}});
    // With one hit point and damage set for other hits too, a single counted hit would break the
    // block.
    auto block = PlaceBlock({{"hp", "1"}, {"hpOnBottomHit", "1"}, {"hpOnOtherHit", "1"}});
    Push(ball, {0, 300});
    Run(10);
    EXPECT_FALSE(BehaviourOf<BreakableBehaviour>(block)->IsBroken());
}

TEST_F(BreakableBehaviourTest, SnapshotRoundTripsStateDamageImmunityAndHitPoints)
{
    auto player = PlacePlayer(Around({600, 100}, 16, 16));
    auto block = PlaceBlock({{"hp", "2"}, {"hpOnBottomHit", "1"}});
    auto breakable = BehaviourOf<BreakableBehaviour>(block);
    Bump(player);
    ASSERT_EQ(breakable->GetDamage(), 1);
    Level().TakeSnapshot();
    Bump(player);
    ASSERT_TRUE(breakable->IsBroken());
    Level().RestoreSnapshot();
    EXPECT_FALSE(breakable->IsBroken());
    EXPECT_EQ(breakable->GetDamage(), 1);
    EXPECT_TRUE(block->IsVisible());
    // With hp 2 and damage back at 1, one more hit must break the block, which shows that the hit
    // points came through the restore.
    Bump(player);
    EXPECT_TRUE(breakable->IsBroken());
}

// Hit points near the top of int: the damage adds up without wrapping round
// to a block that can never break.
TEST_F(BreakableBehaviourTest, DamageNearIntMaxStillBreaksTheBlock)
{
    auto player = PlacePlayer(Around({600, 100}, 16, 16));
    auto block = PlaceBlock({{"hp", "2147483647"}, {"hpOnBottomHit", "2147483646"}});
    auto breakable = BehaviourOf<BreakableBehaviour>(block);
    Bump(player);
    EXPECT_EQ(breakable->GetDamage(), 2147483646);
    EXPECT_FALSE(breakable->IsBroken());
    // The plain sum would be 2147483646 + 2147483646 = 4294967292, beyond int; the damage stops at
    // 2147483647 instead, which equals hp and so breaks the block.
    Bump(player);
    EXPECT_TRUE(breakable->IsBroken());
    EXPECT_EQ(breakable->GetDamage(), 2147483647);
}

// "explosionActor" naming an object that is no particle effect gives no
// effect, and breakables that share the id make no copies of that object.
TEST_F(BreakableBehaviourTest, AnExplosionIdOfAnotherKindOfObjectMakesNoCopies)
{
    constexpr std::uint64_t CrateTemplate = TrackedClass;
    AssetWriter::ProjectFile project;
    ObjectRecord crate = Object(App::ObjectType::Actor, Around({0, 0}, 8, 8), {});
    crate.classId = CrateTemplate;
    project.templates = {crate};
    UseProject(project);
    ASSERT_TRUE(Level().CreateObject(CrateTemplate, Layer()));
    Level().StartPendingObjects();
    // Counted after the pending crate has started, so that the crate itself is part of the number
    // and only later additions show up in the comparison.
    std::size_t const before = Level().GetObjects().size();
    auto player = PlacePlayer(Around({600, 100}, 16, 16));
    std::shared_ptr<App::Actor> block;
    for (int i = 0; i < 3; ++i) {
        block = PlaceBlock({{"hp", "1"}, {"hpOnBottomHit", "1"}, {"explosionActor", std::to_string(CrateTemplate)}});
    }
    ASSERT_EQ(Level().GetObjects().size(), before + 4) << "the player and three blocks, nothing else";
    Bump(player);
    EXPECT_TRUE(BehaviourOf<BreakableBehaviour>(block)->IsBroken()) << "breaking without an effect";
}

} // namespace
