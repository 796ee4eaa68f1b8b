/*
 * Runs the final boss's fight frame by frame and checks which enemies its waves bring, how
 * shooting and spawning waves follow each other, and when the hands fire. A fight is set up from
 * level properties and the hero is walked to an area. The helpers then watch the boss's wave
 * counter or wave timer for a change and read the wave's choice in that same frame. The seeded
 * tests put the level's random engine into a known state between the setup and the walk. Other
 * tests drive spawn slots and arms directly instead of waiting for a wave.
 */
#include "game/behaviours/boss/BossScene.h"

#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/orbits/OrbitBehaviour.h"

#include <set>

namespace {

using namespace BossTests;
using Boss = App::FinalBossBehaviour;

class FinalBossWavesTest : public BossScene {
protected:
    static constexpr int None = -1;

    // Which list each spawn wave chose (None when it found nothing to
    // bring), in order, until `waves` were seen.
    std::vector<int> WatchSpawnWaves(std::size_t waves)
    {
        std::vector<int> kinds;
        // Counting starts from the present value, so waves that began before the call are not
        // reported.
        int counted = boss->GetWaveCount();
        // The cap of 6000 frames, 100 s at 60 frames a second, ends the watch when no more waves
        // come. The result is then shorter than asked for, so callers compare its size or its
        // whole content.
        for (int frame = 0; frame < 6000 && kinds.size() < waves; ++frame) {
            Run(1);
            if (boss->GetWaveCount() == counted) {
                continue;
            }
            counted = boss->GetWaveCount();
            std::vector<App::FinalBossBehaviourEnemySpawnable*> const& chosen = boss->GetChosen();
            // The first slot's list stands for the whole wave; the loop below checks that the
            // other slots agree with it.
            kinds.push_back(chosen.empty() ? None : ListOf(chosen.front()));
            for (auto* slot : chosen) {
                EXPECT_TRUE(slot->HasObject()) << "an empty slot is never chosen";
                EXPECT_EQ(ListOf(slot), kinds.back()) << "one kind per wave";
            }
        }
        return kinds;
    }

    // Whether each wave that began was a shooting wave, until `waves` began.
    std::vector<bool> WatchWaveKinds(std::size_t waves)
    {
        std::vector<bool> shooting;
        float timer = boss->GetWaveTimer();
        for (int frame = 0; frame < 6000 && shooting.size() < waves; ++frame) {
            Run(1);
            // The timer grows during a wave and falls back when the next one begins, so a value
            // below the previous frame's marks a start. The wave already running at the call is
            // therefore not recorded.
            if (boss->GetWaveTimer() < timer) {
                shooting.push_back(boss->IsShootingWave());
            }
            timer = boss->GetWaveTimer();
        }
        return shooting;
    }

    // Finds the slot by pointer identity across the boss's lists. A slot in none of them gives
    // EnemyKindCount, which equals no real kind, so a comparison with an expected kind fails.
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

TEST_F(FinalBossWavesTest, AFishOnlyAreaSpawnsOnlyFish)
{
    SetUpFight({{"areaOffsets", "600"}, {"areaFishOnly", "1"}});
    ASSERT_TRUE(WalkToFight(0));
    EXPECT_EQ(WatchSpawnWaves(1), std::vector<int>{Boss::Fish});
    // While both fish are in play the later waves find no free fish.
    int const waves = boss->GetWaveCount();
    // A wave that finds nothing to bring still raises the counter, which is why it is seen here as
    // None instead of running into the frame cap.
    EXPECT_EQ(WatchSpawnWaves(1), std::vector<int>{None});
    EXPECT_GT(boss->GetWaveCount(), waves);
    // Killing both fish frees their slots, so the next spawn wave can choose fish again.
    for (auto const& fish : boss->GetEnemies(Boss::Fish)) {
        Behaviour<App::KillableEnemyBehaviour>(fish->GetObject())->SetDead();
    }
    EXPECT_EQ(WatchSpawnWaves(1), std::vector<int>{Boss::Fish});
}

TEST_F(FinalBossWavesTest, AShootOnlyAreaNeverSpawns)
{
    SetUpFight({{"areaOffsets", "600"}, {"areaShootOnly", "1"}});
    ASSERT_TRUE(WalkToFight(0));
    // No spawn wave ends the watch early, so this runs the full 6000 frames.
    EXPECT_TRUE(WatchSpawnWaves(1).empty());
    EXPECT_TRUE(boss->IsShootingWave());
    EXPECT_EQ(boss->GetWaveCount(), 0);
}

// The waves draw from the level's random engine: these hold whatever it draws.
class FinalBossWavesAnySeed : public FinalBossWavesTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    // Call it after SetUpFight and before WalkToFight, so that the fight's draws start from the
    // parameter's seed.
    void Reseed() { Level().GetRandomEngine()->seed(GetParam()); }
};

TEST_P(FinalBossWavesAnySeed, InTheLastAreaTheFourthSpawnWaveBringsBirds)
{
    SetUpFight({{"areaOffsets", "600"}});
    Reseed();
    ASSERT_TRUE(WalkToFight(0));
    std::vector<int> const kinds = WatchSpawnWaves(5);
    ASSERT_EQ(kinds.size(), 5u);
    // The range check relies on the four walkers being neighbours in the enum, from Beetles to
    // Turtles. None is -1 and falls below the range, so a first wave that brings nothing fails
    // too.
    EXPECT_GE(kinds[0], Boss::Beetles);
    EXPECT_LE(kinds[0], Boss::Turtles);
    EXPECT_EQ(kinds[3], Boss::Birds);
    // Five steps were watched, so a total of five also shows that no spawn wave was counted during
    // the walk.
    EXPECT_EQ(boss->GetWaveCount(), 5);
}

TEST_P(FinalBossWavesAnySeed, KindsWithoutATemplateAreNeverChosenAndNeverCountAsInPlay)
{
    // Class 0 leaves these three lists with slots that hold no object.
    SetUpFight({{"beetleClass", "0"}, {"jumperClass", "0"}, {"greenJumperClass", "0"}});
    Reseed();
    for (auto const& beetle : boss->GetEnemies(Boss::Beetles)) {
        EXPECT_FALSE(beetle->HasObject());
    }
    ASSERT_TRUE(WalkToFight(0));
    std::vector<int> const kinds = WatchSpawnWaves(3);
    ASSERT_EQ(kinds.size(), 3u);
    // The first wave draws only from the four walkers, and turtles are the one kind with objects.
    EXPECT_TRUE(kinds[0] == Boss::Turtles || kinds[0] == None) << kinds[0];
    for (int kind : kinds) {
        EXPECT_NE(kind, Boss::Beetles);
        EXPECT_NE(kind, Boss::Jumpers);
        EXPECT_NE(kind, Boss::GreenJumpers);
    }
    for (Boss::EnemyKind kind : {Boss::Beetles, Boss::Jumpers, Boss::GreenJumpers}) {
        for (auto const& slot : boss->GetEnemies(kind)) {
            // An empty slot that counted as spawned would make its kind look in play, though there
            // is nothing in it to kill.
            EXPECT_FALSE(slot->IsSpawned()) << kind;
        }
    }
}

TEST_P(FinalBossWavesAnySeed, AShootingWaveIsAlwaysFollowedByASpawnWave)
{
    SetUpFight({{"areaOffsets", "600"}});
    Reseed();
    ASSERT_TRUE(WalkToFight(0));
    ASSERT_TRUE(boss->IsShootingWave()) << "the fight opens 1.3 s before the end of a shooting wave";
    std::vector<bool> const shooting = WatchWaveKinds(16);
    ASSERT_EQ(shooting.size(), 16u);
    // The opening wave is a shooting one and is not in the list, so entry 0 is the wave right
    // after it and must spawn.
    EXPECT_FALSE(shooting[0]);
    for (std::size_t i = 1; i < shooting.size(); ++i) {
        EXPECT_FALSE(shooting[i - 1] && shooting[i]) << "waves " << i - 1 << " and " << i;
    }
}

// The seeds are fixed, so a failing draw can be repeated.
INSTANTIATE_TEST_SUITE_P(Seeds, FinalBossWavesAnySeed, ::testing::Values(1u, 2u, 3u, 4u, 20261212u));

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
    // At t = 0 the part that scales with t vanishes and the constant -16 remains, so the bird
    // stands near 600 - 16 = 584.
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
    // The block sits 104 above the base: 160 + 104 = 264.
    EXPECT_FLOAT_EQ(blocks[1]->GetObject()->GetPosition().y, 264.0f);
    ASSERT_TRUE(WalkToFight(0));
    blocks[0]->Kill();
    blocks[2]->Spawn(b2Vec2(600.0f, 160.0f));
    // The lifetime of 2.5 s is 150 frames. The checks stand one frame to either side of it, at 149
    // and at 151.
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
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Approach; }));
    Release("rght");
    App::FinalBossArm const& left = boss->GetArm(true);
    App::FinalBossArm const& right = boss->GetArm(false);
    Run(15); // 0.25 s: the right hand's burst came at 0.2 s
    EXPECT_EQ(left.recoilDirection.x, 0.0f) << "the left hand has not fired yet";
    EXPECT_LT(right.recoilDirection.x, 0.0f) << "aimed left, at the hero";
    // The recoil time restarts at a shot, so 0.25 - 0.2 = 0.05 s have passed since this one. The
    // tolerance of 0.02 s is a little more than one frame.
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
    // Left-over walking speed would carry the hero away from the spot he was just put on.
    HeroBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    App::FinalBossArm& right = boss->GetArm(false);
    // With a period of 2 s and the clock at 1.9 s, the burst falls due after 0.1 s, about 6 of the
    // 18 frames run below.
    right.StartShooting(2.0f, 1.9f);
    float const recoil = right.recoilTime;
    Run(18);
    EXPECT_EQ(right.shotsLeft, 0);
    // The clock wraps at the burst and reads about 0.2 s after 18 frames; without a burst it would
    // stand near 2.2 s.
    EXPECT_LT(right.burstClock, 0.3f) << "the burst came";
    // Unbroken, the recoil time grows by about 0.3 s in 18 frames. A shot would have restarted it
    // and left it near 0.2 s.
    EXPECT_GT(right.recoilTime, recoil + 0.25f) << "but no shot";
    EXPECT_EQ(ActiveBullets(), 0);
}

TEST_F(FinalBossWavesTest, ABurstPeriodOfZeroHoldsTheArmsFireWithoutThrowing)
{
    SetUpFight();
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Approach; }));
    for (bool left : {true, false}) {
        boss->GetArm(left).burstPeriod = 0.0f;
    }
    // Two seconds cover the moments, 0.2 s and 0.7 s, at which the right and left hands fire with
    // their normal period.
    EXPECT_NO_THROW(Run(120));
    EXPECT_EQ(ActiveBullets(), 0);
}

} // namespace
