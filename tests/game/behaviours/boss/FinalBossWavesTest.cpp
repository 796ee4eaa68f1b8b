#include "game/behaviours/boss/BossScene.h"

#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/orbits/OrbitBehaviour.h"

#include <set>

namespace {

using namespace BossTests;
using Boss = App::FinalBossBehaviour;

class FinalBossWavesTest : public BossScene {
protected:
    // Which list each spawn wave chose, in order, until `waves` were seen.
    std::vector<int> WatchSpawnWaves(std::size_t waves)
    {
        std::vector<int> kinds;
        bool shown = !boss->GetChosen().empty();
        for (int frame = 0; frame < 6000 && kinds.size() < waves; ++frame) {
            Run(1);
            bool const showing = !boss->GetChosen().empty();
            if (showing && !shown) {
                kinds.push_back(ListOf(boss->GetChosen().front()));
                for (auto* slot : boss->GetChosen()) {
                    EXPECT_TRUE(slot->HasObject()) << "an empty slot is never chosen";
                    EXPECT_EQ(ListOf(slot), kinds.back()) << "one kind per wave";
                }
            }
            shown = showing;
        }
        return kinds;
    }

    int ListOf(App::FinalBossBehaviourEnemySpawnable const* slot) const
    {
        for (int kind = 0; kind < Boss::EnemyKindCount; ++kind) {
            for (auto const& enemy : boss->GetEnemies(static_cast<Boss::EnemyKind>(kind))) {
                if (enemy.get() == slot) {
                    return kind;
                }
            }
        }
        return Boss::EnemyKindCount;
    }
};

TEST_F(FinalBossWavesTest, InTheLastAreaTheFourthSpawnWaveBringsBirds)
{
    SetUpFight({{"areaOffsets", "600"}});
    ASSERT_TRUE(WalkToFight(0));
    std::vector<int> const kinds = WatchSpawnWaves(5);
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_LE(kinds[0], Boss::Turtles);
    EXPECT_EQ(kinds[3], Boss::Birds);
    EXPECT_EQ(boss->GetWaveCount(), 5);
}

TEST_F(FinalBossWavesTest, AFishOnlyAreaSpawnsOnlyFish)
{
    SetUpFight({{"areaOffsets", "600"}, {"areaFishOnly", "1"}});
    ASSERT_TRUE(WalkToFight(0));
    EXPECT_EQ(WatchSpawnWaves(1), std::vector<int>{Boss::Fish});
    // While both fish are in play the later waves find no free fish.
    int const waves = boss->GetWaveCount();
    EXPECT_TRUE(WatchSpawnWaves(1).empty());
    EXPECT_GT(boss->GetWaveCount(), waves);
    for (auto const& fish : boss->GetEnemies(Boss::Fish)) {
        Behaviour<App::KillableEnemyBehaviour>(fish->GetObject())->SetDead();
    }
    EXPECT_EQ(WatchSpawnWaves(1), std::vector<int>{Boss::Fish});
}

TEST_F(FinalBossWavesTest, AShootOnlyAreaNeverSpawns)
{
    SetUpFight({{"areaOffsets", "600"}, {"areaShootOnly", "1"}});
    ASSERT_TRUE(WalkToFight(0));
    EXPECT_TRUE(WatchSpawnWaves(1).empty());
    EXPECT_TRUE(boss->IsShootingWave());
    EXPECT_EQ(boss->GetWaveCount(), 0);
}

TEST_F(FinalBossWavesTest, KindsWithoutATemplateAreNeverChosenAndNeverCountAsInPlay)
{
    SetUpFight({{"beetleClass", "0"}, {"jumperClass", "0"}, {"greenJumperClass", "0"}});
    for (auto const& beetle : boss->GetEnemies(Boss::Beetles)) {
        EXPECT_FALSE(beetle->IsSpawned());
        EXPECT_FALSE(beetle->HasObject());
    }
    ASSERT_TRUE(WalkToFight(0));
    std::vector<int> const kinds = WatchSpawnWaves(3);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds[0], Boss::Turtles) << "the first wave's only kind with objects";
}

TEST_F(FinalBossWavesTest, SpawnedEnemiesComeBackAliveAtTheirOffsetsOnTheirPathsAndOrbits)
{
    SetUpFight();
    b2Vec2 const base(600.0f, 160.0f);
    auto const& bats = boss->GetEnemies(Boss::Bats);
    auto const& birds = boss->GetEnemies(Boss::Birds);
    for (auto const& bat : bats) {
        EXPECT_FALSE(bat->IsSpawned());
        EXPECT_FALSE(bat->GetObject()->IsVisible()) << "parked hidden";
    }
    // Entry 0 of 2 sits at t = -1/3.
    EXPECT_NEAR(bats[0]->GetOffset().x, 112.0f * (-1.0f / 3.0f) - 30.0f, 1e-3f);
    EXPECT_NEAR(bats[0]->GetOffset().y, 160.0f * (-1.0f / 3.0f) - 30.0f, 1e-3f);
    bats[0]->Spawn(base);
    birds[1]->Spawn(base);
    EXPECT_TRUE(bats[0]->IsSpawned());
    EXPECT_TRUE(bats[0]->GetObject()->IsVisible());
    auto orbit = Behaviour<App::OrbitBehaviour>(bats[0]->GetObject());
    b2Vec2 const spawnAt = bats[0]->GetSpawnPosition(base);
    EXPECT_NEAR(orbit->GetCentre().x, spawnAt.x, 1e-3f);
    EXPECT_NEAR(orbit->GetCentre().y, spawnAt.y + 40.0f, 1e-3f) << "the orbit's centre is raised by its radius";
    EXPECT_NEAR(birds[1]->GetObject()->GetPosition().x, base.x - 16.0f, 1.0f) << "the middle bird at t = 0";

    // A kill parks it again.
    bats[0]->Kill();
    EXPECT_FALSE(bats[0]->IsSpawned());
    EXPECT_FALSE(bats[0]->GetObject()->IsVisible());
}

TEST_F(FinalBossWavesTest, SpikeBlocksVanishTwoAndAHalfSecondsAfterTheyAppear)
{
    SetUpFight({{"areaOffsets", "600"}});
    auto const& blocks = boss->GetSpikeBlocks();
    for (auto const& block : blocks) {
        EXPECT_FALSE(block->GetObject()->IsVisible());
        EXPECT_TRUE(block->GetObject()->IsPaused());
    }
    blocks[1]->Spawn(b2Vec2(600.0f, 160.0f));
    EXPECT_TRUE(blocks[1]->IsSpawned());
    EXPECT_FLOAT_EQ(blocks[1]->GetObject()->GetPosition().x, 600.0f) << "the middle of three sits at t = 0";
    EXPECT_FLOAT_EQ(blocks[1]->GetObject()->GetPosition().y, 264.0f);
    ASSERT_TRUE(WalkToFight(0));
    blocks[0]->Kill();
    blocks[2]->Spawn(b2Vec2(600.0f, 160.0f));
    Run(149);
    EXPECT_TRUE(blocks[2]->IsSpawned());
    Run(2);
    EXPECT_FALSE(blocks[2]->IsSpawned());
    EXPECT_FALSE(blocks[2]->GetObject()->IsVisible());
}

TEST_F(FinalBossWavesTest, TheHandsShootIntoTheirSectorOnlyAndTheRightHandFirst)
{
    SetUpFight();
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::Approach; }));
    Release("rght");
    App::FinalBossArm const& left = boss->GetArm(true);
    App::FinalBossArm const& right = boss->GetArm(false);
    Run(15); // 0.25 s: the right hand's burst came at 0.2 s
    EXPECT_EQ(left.recoilDirection.x, 0.0f) << "the left hand has not fired yet";
    EXPECT_LT(right.recoilDirection.x, 0.0f) << "aimed left, at the hero";
    EXPECT_NEAR(right.recoilTime, 0.05f, 0.02f);
    Run(30); // 0.75 s: the left hand's came at 0.7 s
    EXPECT_LT(left.recoilDirection.x, 0.0f);
    EXPECT_NEAR(left.recoilTime, 0.05f, 0.02f);

}

TEST_F(FinalBossWavesTest, AHeroOutsideTheHandsSectorIsNotShotAtWhileTheBurstsGoOn)
{
    SetUpFight();
    ASSERT_TRUE(WalkToFight(0));
    // 1.3 s of quiet remain in the arrival's wave: a burst of our own comes 0.1 s in.
    heroActor->SetPosition(b2Vec2(bossActor->GetPosition().x + 150.0f, 116.0f));
    HeroBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    App::FinalBossArm& right = boss->GetArm(false);
    right.StartShooting(2.0f, 1.9f);
    float const recoil = right.recoilTime;
    Run(18);
    EXPECT_EQ(right.shotsLeft, 0);
    EXPECT_LT(right.burstClock, 0.3f) << "the burst came";
    EXPECT_GT(right.recoilTime, recoil + 0.25f) << "but no shot";
    EXPECT_EQ(ActiveBullets(), 0);
}

TEST_F(FinalBossWavesTest, ABurstPeriodOfZeroHoldsTheArmsFireWithoutThrowing)
{
    SetUpFight();
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::Approach; }));
    for (bool left : {true, false}) {
        boss->GetArm(left).burstPeriod = 0.0f;
    }
    EXPECT_NO_THROW(Run(120));
    EXPECT_EQ(ActiveBullets(), 0);
}

} // namespace
