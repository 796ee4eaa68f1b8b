#include "game/behaviours/boss/BossScene.h"

#include "game/behaviours/boss/FinalBossBulletBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "support/DatabaseRows.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace BossTests;
using App::FinalBossBehaviour;
using Boss = App::FinalBossBehaviour;

class FinalBossFightTest : public BossScene {};

// Which list a chosen spawnable belongs to (8 for the spike blocks).
int ListOf(Boss const& boss, App::FinalBossBehaviourEnemySpawnable const* slot)
{
    for (int kind = 0; kind < Boss::EnemyKindCount; ++kind) {
        for (auto const& enemy : boss.GetEnemies(static_cast<Boss::EnemyKind>(kind))) {
            if (enemy.get() == slot) {
                return kind;
            }
        }
    }
    return Boss::EnemyKindCount;
}

TEST_F(FinalBossFightTest, TheFightRunsFromTheTriggerThroughBothAreasToTheDeathAndTheEnding)
{
    SetUpFight();
    ASSERT_FALSE(boss->IsInert());
    EXPECT_EQ(ActiveBullets(), 0);
    EXPECT_EQ(boss->GetBullets().size(), 4u);

    // Placed paused, the boss still wakes once the hero moves more than 10 px
    // and carries its head and hands along; the trigger only releases its body.
    b2Vec2 const handAtStart = boss->GetArm(true).GetHand()->GetPosition();
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Approach; }, 60));
    EXPECT_TRUE(bossActor->IsPaused());
    EXPECT_LT(heroActor->GetPosition().x, 200.0f) << "woken before the trigger";
    EXPECT_EQ(boss->GetArm(true).state, App::FinalBossArm::Shooting);
    EXPECT_NE(boss->GetArm(true).GetHand()->GetPosition(), handAtStart) << "the hands are placed";
    ASSERT_TRUE(RunUntil([&] { return !bossActor->IsPaused(); }));
    EXPECT_GT(heroActor->GetPosition().x, 200.0f);

    // The camera stops at the first area, where the fight begins.
    ASSERT_TRUE(WalkToFight(0));
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 600.0f);
    ASSERT_FALSE(recorder->masks.empty());
    EXPECT_EQ(recorder->masks.back(), 4u | 1u);
    EXPECT_NEAR(boss->GetWaveTimer(), 2.7f, 0.02f) << "a shooting wave 1.3 s from its end";
    Run(30);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 600.0f) << "the camera no longer follows the hero";

    // The first wave of an area brings beetles, jumpers, green jumpers or turtles.
    ASSERT_TRUE(RunUntil([&] { return !boss->GetChosen().empty(); }, 200));
    std::vector<App::FinalBossBehaviourEnemySpawnable*> const chosen = boss->GetChosen();
    EXPECT_LE(ListOf(*boss, chosen.front()), Boss::Turtles);
    EXPECT_TRUE(boss->GetPrespawnEffects().front()->IsVisible());
    EXPECT_EQ(boss->GetArm(false).state, App::FinalBossArm::Trembling);
    ASSERT_TRUE(RunUntil([&] { return boss->GetChosen().empty(); }, 200));
    for (auto* slot : chosen) {
        EXPECT_TRUE(slot->IsSpawned());
        EXPECT_TRUE(slot->GetObject()->IsVisible());
    }
    EXPECT_FALSE(boss->GetPrespawnEffects().front()->IsVisible());

    // Spawn waves and shooting waves alternate; the hands aim at the hero.
    ASSERT_TRUE(RunUntil([&] { return ActiveBullets() > 0; }, 900));

    // Landing on the boss ends the area.
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetAreaIndex() == 1; }, 120));
    EXPECT_EQ(boss->GetState(), Boss::State::Travel);
    EXPECT_EQ(ActiveBullets(), 0);
    for (auto* slot : chosen) {
        EXPECT_FALSE(slot->IsSpawned());
    }
    EXPECT_EQ(recorder->masks.back(), 4u | 8u);
    EXPECT_FLOAT_EQ(boss->GetAreaLimitX(), 1000.0f);
    EXPECT_LT(HeroVelocity().x, 0.0f) << "knocked back";

    // The second and last area.
    ASSERT_TRUE(WalkToFight(1));
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 1000.0f);
    EXPECT_EQ(recorder->masks.back(), 4u | 2u);
    Run(60);
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Dying; }, 120));
    EXPECT_FALSE(bossActor->IsVisible());
    EXPECT_FALSE(boss->GetHead().GetActor()->IsVisible());
    EXPECT_FALSE(boss->GetArm(true).GetHand()->IsVisible());
    ASSERT_FALSE(music.volumes.empty());
    EXPECT_EQ(music.volumes.back(), 0.0f);
    std::size_t const sent = recorder->masks.size();

    // Three seconds on the hero steers again and the camera follows it.
    Press("rght");
    float const heldX = heroActor->GetPosition().x;
    Run(60);
    EXPECT_LT(heroActor->GetPosition().x, heldX) << "knocked back, and no steering while the boss dies";
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Defeated; }, 200));
    EXPECT_EQ(recorder->masks.size(), sent + 1);
    EXPECT_EQ(recorder->masks.back(), 4u | 16u);
    Run(120);
    EXPECT_GT(heroActor->GetPosition().x, heldX + 60.0f);
    EXPECT_GT(camera->GetPosition().x, 1000.0f);
    Release("rght");

    // The ending cutscene's two calls.
    boss->EnterEndingState();
    EXPECT_EQ(boss->GetState(), Boss::State::Ending);
    EXPECT_EQ(boss->GetArm(true).state, App::FinalBossArm::Idle);
    Run(130);
    boss->PlayEndingAnimation();
    EXPECT_EQ(boss->GetHead().GetActor()->GetCurrentAnimation()->GetAnimationName(), "trolling2");
}

// A head whose art lacks the taunts and the wince says so when the boss starts.
TEST_F(FinalBossFightTest, AHeadWithoutItsTauntsOrItsWinceSaysSoAtStart)
{
    ::testing::internal::CaptureStdout();
    SetUpFight({{"headClass", std::to_string(LeftHandClass)}});
    std::string const output = ::testing::internal::GetCapturedStdout();
    for (char const* clip : {"trolling1", "trolling2", "trolling3", "hurt"}) {
        EXPECT_NE(output.find(std::string("FinalBossBehaviour: its art has no \"") + clip + "\" animation."),
                  std::string::npos)
            << output;
    }
}

TEST_F(FinalBossFightTest, TheHeadWincesAtAHitAndGoesBackToItsDefaultASecondLater)
{
    SetUpFight();
    auto head = boss->GetHead().GetActor();
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(WalkToFight(0));
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetAreaIndex() == 1; }, 120));
    EXPECT_EQ(head->GetCurrentAnimation()->GetAnimationName(), "hurt");
    EXPECT_NEAR(head->GetPosition().x, bossActor->GetPosition().x - 5.0f, 0.5f);
    Run(50);
    EXPECT_EQ(head->GetCurrentAnimation()->GetAnimationName(), "hurt");
    Run(15);
    EXPECT_EQ(head->GetCurrentAnimation()->GetAnimationName(), "idle");
    // A taunt plays once and the head goes back to its default.
    boss->GetHead().PlayTrolling(0);
    EXPECT_EQ(head->GetCurrentAnimation()->GetAnimationName(), "trolling1");
    Run(70);
    EXPECT_EQ(head->GetCurrentAnimation()->GetAnimationName(), "idle");
}

// Where the hero comes from: the unit offset from the boss's centre to its start.
struct Approach {
    char const* name;
    b2Vec2 from;
    bool hurts;
};

void PrintTo(Approach const& approach, std::ostream* out) { *out << approach.name; }

class FinalBossApproachTest : public BossScene, public ::testing::WithParamInterface<Approach> {};

// Only a landing on top hurts the boss; any other touch bounces the hero off.
TEST_P(FinalBossApproachTest, OnlyALandingFromAboveHurtsTheBoss)
{
    Approach const approach = GetParam();
    SetUpFight();
    ASSERT_TRUE(WalkToFight(0));
    b2Vec2 const start = bossActor->GetPosition() + (32.0f + HeroTests::HeroHalf + 2.0f) * approach.from;
    heroActor->SetPosition(start);
    HeroBody()->SetLinearVelocity(-3.0f * approach.from);
    if (approach.hurts) {
        EXPECT_TRUE(RunUntil([&] { return boss->GetAreaIndex() == 1; }, 60));
        return;
    }
    Run(20);
    EXPECT_EQ(boss->GetAreaIndex(), 0);
    EXPECT_EQ(boss->GetState(), Boss::State::Fight);
    b2Vec2 const moved = heroActor->GetPosition() - start;
    EXPECT_LT(b2Dot(moved, -approach.from), 4.0f) << "bounced off, not through";
}

INSTANTIATE_TEST_SUITE_P(Directions, FinalBossApproachTest,
                         ::testing::Values(Approach{"FromAbove", b2Vec2(0.0f, 1.0f), true},
                                           Approach{"FromTheSide", b2Vec2(-1.0f, 0.0f), false},
                                           Approach{"FromBelow", b2Vec2(0.0f, -1.0f), false}),
                         [](::testing::TestParamInfo<Approach> const& info) { return info.param.name; });

TEST_F(FinalBossFightTest, ASnapshotMidWaveRestoresTheFightTheSpawnablesAndTheMarkers)
{
    SetUpFight();
    ASSERT_TRUE(WalkToFight(0));
    ASSERT_TRUE(RunUntil([&] { return !boss->GetChosen().empty(); }, 200));
    Run(10);
    std::vector<App::FinalBossBehaviourEnemySpawnable*> const chosen = boss->GetChosen();
    float const waveTimer = boss->GetWaveTimer();
    int const waveCount = boss->GetWaveCount();
    b2Vec2 const centre = boss->GetHoverCentre();
    float const leftClock = boss->GetArm(true).burstClock;
    Level().TakeSnapshot();

    // Past the spawn, into the next area, then back.
    ASSERT_TRUE(RunUntil([&] { return boss->GetChosen().empty(); }, 200));
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetAreaIndex() == 1; }, 120));
    Run(30);
    Level().RestoreSnapshot();
    Run(0);

    EXPECT_EQ(boss->GetState(), Boss::State::Fight);
    EXPECT_EQ(boss->GetAreaIndex(), 0);
    EXPECT_FLOAT_EQ(boss->GetWaveTimer(), waveTimer);
    EXPECT_EQ(boss->GetWaveCount(), waveCount);
    EXPECT_FALSE(boss->IsShootingWave());
    EXPECT_FLOAT_EQ(boss->GetHoverCentre().x, centre.x);
    EXPECT_FLOAT_EQ(boss->GetArm(true).burstClock, leftClock);
    EXPECT_EQ(boss->GetChosen(), chosen);
    EXPECT_TRUE(boss->GetPrespawnEffects().front()->IsVisible());
    EXPECT_TRUE(bossActor->IsVisible());
    // The wave goes on from where it was: the chosen group comes into play.
    ASSERT_TRUE(RunUntil([&] { return boss->GetChosen().empty(); }, 200));
    for (auto* slot : chosen) {
        EXPECT_TRUE(slot->IsSpawned());
    }
}

TEST_F(FinalBossFightTest, ASnapshotDuringTheCameraHandOverResumesTheGlide)
{
    SetUpFight();
    ASSERT_TRUE(WalkToFight(0));
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Travel; }, 120));
    Run(10);
    Level().TakeSnapshot();
    float const blend = boss->GetCameraBlend();
    ASSERT_GT(blend, 0.0f);
    b2Vec2 const camera0 = camera->GetPosition();
    Run(90);
    Level().RestoreSnapshot();
    Run(0);
    EXPECT_EQ(boss->GetState(), Boss::State::Travel);
    EXPECT_FLOAT_EQ(boss->GetCameraBlend(), blend);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, camera0.x);
    EXPECT_EQ(boss->GetAreaIndex(), 1);
    for (auto const& beetle : boss->GetEnemies(Boss::Beetles)) {
        EXPECT_FALSE(beetle->IsSpawned());
    }
    ASSERT_TRUE(WalkToFight(1)) << "the fight goes on from the restored hand-over";
}

TEST_F(FinalBossFightTest, SnapshotsAroundTheDeathKeepTheMusicTheSteeringAndTheDeathClockConsistent)
{
    SetUpFight({{"areaOffsets", "600"}});
    ASSERT_TRUE(WalkToFight(0));
    Level().TakeSnapshot();
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Dying; }, 120));
    EXPECT_EQ(music.volumes.back(), 0.0f);

    // Back before the hit: the boss fights again, the music plays and the hero steers.
    Level().RestoreSnapshot();
    Run(0);
    EXPECT_EQ(boss->GetState(), Boss::State::Fight);
    EXPECT_EQ(music.volumes.back(), 1.0f);
    EXPECT_TRUE(bossActor->IsVisible());
    float const x = heroActor->GetPosition().x;
    Press("rght");
    Run(40);
    Release("rght");
    EXPECT_GT(heroActor->GetPosition().x, x + 20.0f);

    // A snapshot inside the death sequence resumes it where it was.
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Dying; }, 120));
    Run(30);
    Level().TakeSnapshot();
    float const deathTimer = boss->GetDeathTimer();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Defeated; }, 200));
    Level().RestoreSnapshot();
    Run(0);
    EXPECT_EQ(boss->GetState(), Boss::State::Dying);
    EXPECT_FLOAT_EQ(boss->GetDeathTimer(), deathTimer);
    EXPECT_EQ(music.volumes.back(), 0.0f);
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Defeated; }, 200));
}

// Where the boss hovers in a fight and whether the shot fired just before it
// began is still flying once it has.
struct Placement {
    bool shotFlying = false;
    b2Vec2 fighting{0.0f, 0.0f}; // his hover target while he conjures
    b2Vec2 shooting{0.0f, 0.0f}; // and while his hands shoot
    float cameraY = 0.0f;
};

class FinalBossPlacementTest : public BossScene {
protected:
    Placement Observe(Props const& changes)
    {
        Placement seen;
        SetUpFight(changes);
        Press("rght");
        if (!RunUntil([&] { return camera->GetPosition().x > 596.0f; }, 1200)) {
            ADD_FAILURE() << "the hero never nears the area";
            return seen;
        }
        std::shared_ptr<App::Actor> const hand = boss->GetArm(true).GetHand();
        boss->FireAtPlayer(boss->GetArm(true), hand, hand->GetPosition());
        EXPECT_GT(ActiveBullets(), 0) << "a shot in the air as the fight comes";
        if (!RunUntil([&] { return boss->GetState() == Boss::State::Fight; }, 600)) {
            ADD_FAILURE() << "the fight never begins";
            return seen;
        }
        Release("rght");
        seen.shotFlying = ActiveBullets() > 0;
        Run(90);
        seen.fighting = boss->GetHoverTarget();
        seen.cameraY = camera->GetPosition().y;
        EXPECT_TRUE(RunUntil([&] { return boss->GetArm(true).state == App::FinalBossArm::Shooting; }, 900));
        Run(1);
        seen.shooting = boss->GetHoverTarget();
        return seen;
    }
};

// The level data may place him in a fight: how far right of the area's
// centre he hovers, and aside while his hands shoot, his heights counted
// from a height of the level rather than from the camera's centre; and it
// may take away the shots still flying as a fight begins.
TEST_F(FinalBossPlacementTest, TheLevelDataPlacesTheBossInAFightAndMayBeginItClearOfShots)
{
    Placement const seen = Observe({{"fightOffsetX", "150"}, {"shootingOffsetX", "80"}, {"fightBaseY", "100"},
                                    {"fightHeight", "120"}, {"shootingHeight", "-40"}, {"clearShotsAtFight", "1"}});
    EXPECT_FALSE(seen.shotFlying);
    EXPECT_NEAR(seen.fighting.x, 750.0f, 0.01f);
    EXPECT_NEAR(seen.fighting.y, 220.0f, 0.01f);
    EXPECT_NEAR(seen.shooting.x, 680.0f, 0.01f);
    EXPECT_NEAR(seen.shooting.y, 60.0f, 0.01f);
}

// Left unset, he hovers at the area's right edge at the camera's height, and
// a shot fired before the fight flies on.
TEST_F(FinalBossPlacementTest, WithoutThatDataTheBossHoversAtTheAreasEdgeAndShotsFlyOn)
{
    Placement const seen = Observe({});
    EXPECT_TRUE(seen.shotFlying);
    // He eases towards the edge, 224 px right of the area's centre.
    for (b2Vec2 const target : {seen.fighting, seen.shooting}) {
        EXPECT_GT(target.x, 600.0f + 200.0f);
        EXPECT_LE(target.x, 600.0f + 224.0f);
        EXPECT_NEAR(target.y, seen.cameraY, 0.01f);
    }
}

// The boss's level is the project's arena, the only level of its world.
class FinalBossWinTest : public BossScene {
protected:
    FinalBossWinTest() : BossScene(ArenaLevel) {}
};

// The arena has no exit, and the player may quit as soon as the boss is dead:
// the killing hit itself commits the arena's completion and its world's goal,
// so that both are in the files before any later save.
TEST_F(FinalBossWinTest, TheKillingHitCommitsTheArenasCompletionAndItsWorldsGoal)
{
    SetUpFight({{"areaOffsets", "600"}});
    ASSERT_TRUE(WalkToFight(0));
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Dying; }, 120));

    // Read through a connection of the test's own, the game's stores still
    // open: only what they committed shows.
    std::string const documents = m_Documents.Path().string();
    std::string const finished = "tobo-stats/" + std::to_string(ArenaLevel) + "/finished";
    EXPECT_EQ(TestSupport::Rows(documents + "/persistent-data.db",
                                ("SELECT key, value FROM persistent_dictionary WHERE key = '" + finished + "'").c_str()),
              std::vector<std::string>{finished + ":1"});
    EXPECT_EQ(TestSupport::Rows(documents + "/achievements-data.db",
                                "SELECT name, state FROM achievements WHERE name = 'world2goal'"),
              std::vector<std::string>{"world2goal:1"});
}

struct BadAreas {
    char const* key;
    char const* value;
};

class FinalBossDataTest : public BossScene, public ::testing::WithParamInterface<BadAreas> {};

TEST_P(FinalBossDataTest, UnusableAreaListsLeaveTheBossInertWithoutThrowing)
{
    SetUpFight({{GetParam().key, GetParam().value}});
    EXPECT_TRUE(boss->IsInert());
    Press("rght");
    Run(200);
    EXPECT_EQ(boss->GetState(), Boss::State::Waiting);
    EXPECT_TRUE(boss->GetBullets().empty()) << "nothing is made";
}

INSTANTIATE_TEST_SUITE_P(Lists, FinalBossDataTest,
                         ::testing::Values(BadAreas{"areaOffsets", ""}, BadAreas{"areaOffsets", "600;;1000"},
                                           BadAreas{"areaOffsets", "600;nan"}, BadAreas{"areaShootOnly", "0"},
                                           BadAreas{"areaFishOnly", "0,x"},
                                           BadAreas{"areaEndExtraAlternate", "1"}));

} // namespace

namespace {

// What the level data may ask of the boss beyond where he hovers in a fight.
class FinalBossPacingTest : public BossScene {
protected:
    // The hero's centre when the fight of the area with that index begins.
    float HeroXAtFight(int areaIndex)
    {
        return WalkToFight(areaIndex) ? heroActor->GetPosition().x : 0.0f;
    }
};

// He waits and approaches at the place the data gives (right of the camera's
// centre, his height counted from the fight's base), hovering gently, and his
// hands may hold their fire until the first fight.
TEST_F(FinalBossPacingTest, TheDataPlacesHimOnHisApproachAndMayHoldHisFire)
{
    SetUpFight({{"approachOffsetX", "90"}, {"approachHeight", "70"}, {"fightBaseY", "100"},
                {"holdFireUntilFight", "1"}});
    Press("rght");
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Approach; }, 60));
    for (int frame = 0; frame < 120; ++frame) {
        float const cameraX = camera->GetPosition().x; // where the frame's steps see it
        Run(1);
        EXPECT_NEAR(boss->GetHoverTarget().x, cameraX + 90.0f, 0.01f);
        EXPECT_NEAR(boss->GetHoverTarget().y, 170.0f, 0.01f);
        EXPECT_NE(boss->GetArm(true).state, App::FinalBossArm::Shooting);
        EXPECT_NE(boss->GetArm(false).state, App::FinalBossArm::Shooting);
    }
    EXPECT_EQ(ActiveBullets(), 0);
}

// With a start offset a fight begins as soon as the hero's centre passes the
// area's limit plus it, wherever the camera is, and the camera then glides
// to the limit; without one it begins when the camera reaches the limit.
TEST_F(FinalBossPacingTest, AFightMayBeginOnTheHerosPlaceAndTheCameraGlidesToTheArea)
{
    SetUpFight({{"fightStartOffsetX", "-150"}});
    float const heroX = HeroXAtFight(0);
    EXPECT_GE(heroX, 450.0f);
    EXPECT_LT(heroX, 460.0f);
    EXPECT_LT(camera->GetPosition().x, 590.0f) << "the camera has not jumped to the area";
    Run(70);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 600.0f);
}

// Hiding between areas, he winces where the hit caught him, then vanishes
// and waits where the next fight holds him, and shows again only once the
// camera has settled on that area. The first area he reaches in sight, and
// stays so while the camera glides there.
TEST_F(FinalBossPacingTest, HidingBetweenAreasHeVanishesAfterHisWinceAndShowsOnceTheNextAreaIsHeld)
{
    SetUpFight({{"hideBetweenAreas", "1"}, {"fightStartOffsetX", "-150"}});
    ASSERT_TRUE(WalkToFight(0));
    int glide = 0;
    int hidden = 0;
    for (; boss->GetCameraBlend() > 0.0f && glide < 120; ++glide) {
        hidden += bossActor->IsVisible() ? 0 : 1;
        Run(1);
    }
    EXPECT_GT(glide, 0) << "no glide to the first area";
    EXPECT_EQ(hidden, 0) << "frames of the first area's glide with him hidden";
    ASSERT_LE(boss->GetCameraBlend(), 0.0f);
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Travel; }, 120));
    b2Vec2 const hitAt = bossActor->GetPosition();
    Run(20);
    EXPECT_TRUE(bossActor->IsVisible());
    EXPECT_NEAR(bossActor->GetPosition().x, hitAt.x, 12.0f) << "he winces where he was hit";
    Run(20);
    EXPECT_FALSE(bossActor->IsVisible());
    EXPECT_FALSE(boss->GetHead().GetActor()->IsVisible());
    EXPECT_FALSE(boss->GetArm(true).GetHand()->IsVisible());
    ASSERT_TRUE(WalkToFight(1));
    EXPECT_FALSE(bossActor->IsVisible()) << "hidden while the camera glides";
    ASSERT_TRUE(RunUntil([&] { return bossActor->IsVisible(); }, 120));
    EXPECT_LE(boss->GetCameraBlend(), 0.0f);
    EXPECT_NEAR(boss->GetHoverCentre().x, boss->GetHoverTarget().x, 1.0f) << "already at his place";
}

// With a warning time, a shooting wave followed by a spawn wave ends with
// his hands still and shaking for that long, and him still low, before he
// rises; without one he rises as his hands stop.
TEST_F(FinalBossPacingTest, AWarningKeepsHimLowWithShakingHandsForItsTimeBeforeHeRises)
{
    struct Case {
        char const* warning;
        int shakingFrames;
    };
    for (Case const c : {Case{"1.5", 90}, Case{"0", 0}}) {
        SCOPED_TRACE(std::string("a warning of ") + c.warning + " s");
        SetUpFight({{"riseCueTime", c.warning}, {"fightBaseY", "100"}, {"shootingHeight", "-40"},
                    {"fightHeight", "120"}});
        ASSERT_TRUE(WalkToFight(0));
        ASSERT_TRUE(RunUntil([&] { return boss->GetArm(true).state == App::FinalBossArm::Shooting; }, 1200));
        ASSERT_TRUE(RunUntil([&] { return boss->GetArm(true).state != App::FinalBossArm::Shooting; }, 300));
        int shaking = 0;
        while (boss->IsShootingWave() && shaking < 600) {
            EXPECT_EQ(boss->GetArm(true).state, App::FinalBossArm::Trembling);
            EXPECT_NEAR(boss->GetHoverTarget().y, 60.0f, 0.01f) << "he stays low";
            Run(1);
            ++shaking;
        }
        EXPECT_NEAR(shaking, c.shakingFrames, 2);
        Run(1);
        EXPECT_NEAR(boss->GetHoverTarget().y, 220.0f, 0.01f) << "he rises";
    }
}

// A snapshot keeps the count of spawn waves in a row: one taken in the
// second of two in a row, with a cap of two, is followed by a shooting wave
// each time it is restored, though the fight had since begun a new count.
TEST_F(FinalBossPacingTest, ASnapshotKeepsTheCountOfSpawnWavesInARowForTheCap)
{
    SetUpFight({{"maxSpawnWavesInARow", "2"}});
    ASSERT_TRUE(WalkToFight(0));
    // Runs to the start of the next wave.
    auto nextWave = [&] {
        float previous = boss->GetWaveTimer();
        return RunUntil(
            [&] {
                bool const began = boss->GetWaveTimer() < previous;
                previous = boss->GetWaveTimer();
                return began;
            },
            60 * 10);
    };
    int inARow = 0;
    for (int waves = 0; inARow < 2; ++waves) {
        ASSERT_LT(waves, 60) << "never two spawn waves in a row";
        ASSERT_TRUE(nextWave());
        inARow = boss->IsShootingWave() ? 0 : inARow + 1;
    }
    Run(30);
    Level().TakeSnapshot();
    for (int restore = 0; restore < 8; ++restore) {
        SCOPED_TRACE("restore " + std::to_string(restore + 1));
        // On into a spawn wave that follows a shooting wave: the first in a row.
        do {
            ASSERT_TRUE(nextWave());
        } while (boss->IsShootingWave());
        Run(30);
        Level().RestoreSnapshot();
        ASSERT_FALSE(boss->IsShootingWave());
        ASSERT_TRUE(nextWave());
        EXPECT_TRUE(boss->IsShootingWave()) << "a third spawn wave in a row";
    }
}

// The data may have the killing landing send bits of its own at once (a
// lamp, say), so that the win shows with his burst; the last area's end
// bits still go only when his death has run.
TEST_F(FinalBossPacingTest, TheKillingLandingMaySendItsOwnBitsAtOnce)
{
    SetUpFight({{"areaOffsets", "600"}, {"deathAlternate", "32"}});
    ASSERT_TRUE(WalkToFight(0));
    std::size_t const sent = recorder->masks.size();
    DropHeroOnBoss();
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Dying; }, 120));
    ASSERT_EQ(recorder->masks.size(), sent + 1);
    EXPECT_EQ(recorder->masks.back(), 32u);
    ASSERT_TRUE(RunUntil([&] { return boss->GetState() == Boss::State::Defeated; }, 200));
    ASSERT_EQ(recorder->masks.size(), sent + 2);
    EXPECT_EQ(recorder->masks.back(), 4u | 8u);
}

// Left to the draw, spawn waves may follow one another for a long while,
// keeping him high; with a cap, a shooting wave (which brings him low) comes
// after at most that many of them in a row.
TEST_F(FinalBossPacingTest, ACapOnSpawnWavesInARowBringsAShootingWaveAfterThem)
{
    // The longest run of spawn waves in a fight of two minutes.
    auto longestRun = [&](char const* cap) {
        SetUpFight({{"maxSpawnWavesInARow", cap}});
        EXPECT_TRUE(WalkToFight(0));
        int run = 0;
        int longest = 0;
        float previous = boss->GetWaveTimer();
        for (int frame = 0; frame < 60 * 120 && boss->GetAreaIndex() == 0; ++frame) {
            Run(1);
            if (boss->GetWaveTimer() < previous) {
                run = boss->IsShootingWave() ? 0 : run + 1;
                longest = std::max(longest, run);
            }
            previous = boss->GetWaveTimer();
        }
        return longest;
    };
    EXPECT_GE(longestRun("0"), 2) << "left to the draw";
    EXPECT_EQ(longestRun("1"), 1);
    EXPECT_EQ(longestRun("2"), 2);
}

} // namespace
