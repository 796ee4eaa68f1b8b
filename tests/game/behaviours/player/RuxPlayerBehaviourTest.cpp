/*
 * Plays the player behaviour in a running level and checks how it bounces, steers, dies, is
 * restored, wins and animates. The usual path is to drop a hero, feed it keys, touches or direct
 * calls, advance whole frames, then compare speeds and heights in pixels with values worked out
 * from the settings. NextLaunch and PeakOfJump work as a pair: the first stops just after a
 * launch, the second follows that rise to its top. The expected numbers rest on a jump height of
 * 80, gravity of 500, a top speed of 150, and rates of 800 to speed up and 1000 to brake.
 */
#include "game/behaviours/player/HeroScene.h"

#include "util/SaveState.h"
#include "game/behaviours/common/LaunchSpeed.h"
#include "util/SaveKeys.h"
#include "game/level/AnimationInstance.h"
#include "game/objects/TextObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace HeroTests;

namespace {

class HeroTest : public HeroScene {
protected:
    // The hero dropped from just above the ground, with the restart point taken.
    void DropHero(float x = 240.0f, Props const& properties = {})
    {
        // The box's lower edge starts 20 px above the ground, so the hero has to fall before its
        // first bounce.
        Hero(b2Vec2(x, GroundY + HeroHalf + 20.0f), properties);
        Level().RequestSaveState();
    }
    // Runs until the hero has landed and left the ground again; the launch speed.
    float NextLaunch()
    {
        // Stays 0 when no launch is seen within 600 frames (10 s), which makes the callers' speed
        // checks fail instead of hanging the test.
        float launch = 0.0f;
        // A fall must be seen first. Called during a rise, this therefore skips the jump in
        // progress and waits for the next one.
        bool falling = false;
        for (int i = 0; i < 600; ++i) {
            Run(1);
            // Read once per frame, after both physics steps, so gravity may already have taken up
            // to a step or so (about 4 px/s each at 500 px/s²) off the launch speed.
            float const vy = HeroVelocity().y;
            if (vy < 0.0f) {
                falling = true;
            } else if (falling && vy > 0.0f) {
                launch = vy;
                break;
            }
        }
        return launch;
    }
    // The highest the hero's lower edge gets above the ground before it lands again.
    float PeakOfJump()
    {
        // Must be called while the hero rises, as right after NextLaunch; otherwise the loop does
        // not run and the present height is returned. It ends at the top of the jump, not at the
        // landing.
        float peak = HeroHeight();
        while (HeroVelocity().y > 0.0f) {
            Run(1);
            peak = std::max(peak, HeroHeight());
        }
        return peak;
    }
};

} // namespace

TEST_F(HeroTest, BouncesOffTheGroundAtItsJumpHeightWithoutBeingAsked)
{
    DropHero();
    float const launch = NextLaunch();
    // sqrt(2 * 500 * 80); the first step under gravity already took a little off.
    EXPECT_NEAR(launch, std::sqrt(2.0f * 500.0f * 80.0f), 6.0f);
    EXPECT_NEAR(PeakOfJump(), 80.0f, 3.0f);
    // And again: the hero keeps bouncing by itself.
    EXPECT_GT(NextLaunch(), 270.0f);
    EXPECT_NEAR(PeakOfJump(), 80.0f, 3.0f);
}

TEST_F(HeroTest, JumpHeightAndGravitySettingsShapeTheBounce)
{
    // Double the gravity with half the height gives the same launch speed as the defaults,
    // sqrt(80000) = 282.8 px/s. Only the peak of 40 px shows that the settings took effect.
    DropHero(240.0f, {{"jumpHeight", "40"}, {"gravity", "-1000"}});
    EXPECT_NEAR(NextLaunch(), std::sqrt(2.0f * 1000.0f * 40.0f), 10.0f);
    EXPECT_NEAR(PeakOfJump(), 40.0f, 3.0f);
}

TEST_F(HeroTest, SettingsWithoutALaunchSpeedFallBackToTheDefaults)
{
    // A zero height or zero gravity yields no launch speed, so the bounce is expected to match the
    // default 80 px.
    DropHero(240.0f, {{"jumpHeight", "0"}, {"gravity", "0"}, {"xJumpFactor", "3"}});
    EXPECT_GT(NextLaunch(), 270.0f);
    EXPECT_NEAR(PeakOfJump(), 80.0f, 3.0f);
}

// Settings and asked-for heights whose launch or steering would overflow are
// held to the world's limit: whatever the hero does, it stays a finite body.
TEST_F(HeroTest, SettingsAndHeightsTooLargeForAFiniteLaunchLeaveTheHeroFinite)
{
    // One way to provoke an overflow: settings given at creation and, optionally, a call made
    // during the run. A null ask means the settings alone are tested.
    struct Case {
        char const* name;
        Props properties;
        std::function<void(App::RuxPlayerBehaviour&)> ask;
    };
    std::vector<Case> const cases = {
        {"jump height", {{"jumpHeight", "1e37"}}, nullptr},
        {"gravity", {{"gravity", "-1e37"}}, nullptr},
        {"steering", {{"moveAcceleration", "3e38"}, {"stopAcceleration", "-3e38"}, {"maxVelocity", "1e37"}}, nullptr},
        {"trampoline peak", {{"jumpHeight", "1e37"}}, [](App::RuxPlayerBehaviour& h) { h.TrampolineBounce(); }},
        {"bounce", {}, [](App::RuxPlayerBehaviour& h) { h.Bounce(b2Vec2(0.0f, 1.0f), 3e38f); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case places a new hero, and the hero and heroActor members then refer to that one.
        DropHero(240.0f, c.properties);
        // Holding a direction brings the acceleration and top speed settings into play in every
        // case, not just the steering one.
        Press("rght");
        for (int frame = 0; frame < 90; ++frame) {
            // Asks on frames 5, 35 and 65, so the call meets the hero at different points of its
            // motion.
            if (c.ask && frame % 30 == 5) {
                c.ask(*hero);
            }
            Run(1);
            b2Vec2 const p = heroActor->GetPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "frame " << frame;
            ASSERT_TRUE(std::isfinite(HeroVelocity().x) && std::isfinite(HeroVelocity().y)) << "frame " << frame;
        }
        // The keyboard belongs to the scene and outlives the case, so the key must come up before
        // the next hero's press.
        Release("rght");
    }
}

TEST_F(HeroTest, SteersWithTheLeftAndRightActionsUpToItsTopSpeed)
{
    DropHero();
    Run(2);
    Press("rght");
    Run(1);
    // Two steps of 1/120 s at 800 px/s².
    EXPECT_NEAR(HeroVelocity().x, 800.0f / 60.0f, 0.5f);
    EXPECT_GT(heroActor->GetScale().x, 0.0f);
    // At 800 px/s² a frame adds 13.3 px/s, so 150 is reached after about 12 frames; the rest show
    // that the speed holds there.
    Run(30);
    EXPECT_NEAR(HeroVelocity().x, 150.0f, 0.01f);
    float const x = heroActor->GetPosition().x;

    Release("rght");
    // Five frames of braking take off 83.3 px/s and leave about 66.7, which proves that the stop
    // is gradual.
    Run(5);
    EXPECT_NEAR(HeroVelocity().x, 150.0f - 1000.0f * 5.0f / 60.0f, 0.5f);
    // Ten more frames could take off 166.7 px/s, more than is left. The exact zero below shows
    // that braking does not overshoot into the other direction.
    Run(10);
    EXPECT_EQ(HeroVelocity().x, 0.0f);
    // 150 px/s braked at 1000 px/s² runs on for about 11 px.
    EXPECT_NEAR(heroActor->GetPosition().x, x + 11.25f, 1.5f);

    Press("left");
    Run(40);
    EXPECT_NEAR(HeroVelocity().x, -150.0f, 0.01f);
    EXPECT_LT(heroActor->GetScale().x, 0.0f);
}

TEST_F(HeroTest, WithBothActionsHeldTheLaterPressSteers)
{
    DropHero();
    // The first key stays down while the second is pressed. Both orders are tried, so a fixed
    // preference for one side would fail one half of the test.
    Press("left");
    Run(3);
    Press("rght");
    Run(30);
    EXPECT_GT(HeroVelocity().x, 100.0f);
    Release("rght");
    Release("left");
    // Braking from 150 px/s takes 9 frames, so the second half starts from rest.
    Run(30);
    Press("rght");
    Run(3);
    Press("left");
    Run(30);
    EXPECT_LT(HeroVelocity().x, -100.0f);
}

TEST_F(HeroTest, CountsBouncesOnlyOnceItHasLeftItsStart)
{
    DropHero();
    NextLaunch();
    NextLaunch();
    EXPECT_EQ(hero->GetJumpCount(), 0) << "bounces within 10 px of the start are free";
    Press("rght");
    // The start is at x = 240, so 260 is 20 px away and clearly outside the free zone of 10 px.
    RunUntil([&] { return heroActor->GetPosition().x > 260.0f; });
    Release("rght");
    // Taken here because bounces on the way may already have counted; only the next two are
    // measured.
    int const before = hero->GetJumpCount();
    NextLaunch();
    NextLaunch();
    EXPECT_EQ(hero->GetJumpCount(), before + 2);
}

// The count stops at 999, on the hero and on the HUD's counter alike.
TEST_F(HeroTest, TheJumpCounterStopsAt999OnTheHeroAndOnScreen)
{
    // Built by hand instead of with AddHud because the HUD needs the text object's id as a
    // property, so the text has to be spawned first.
    hudLayer = Level().CreateLayer();
    auto const text = Spawn<App::TextObject>(
        FxTests::Record(App::ObjectType::TextObject, FxTests::Around(b2Vec2(100, 100), 80, 20),
                        {{"text", "-"}, {"fontSize", "10"}}),
        hudLayer);
    ObjectRecord record = FxTests::Record(App::ObjectType::Actor, FxTests::Around(b2Vec2(0, 0), 2, 2), {},
                                          {BehaviourRecord{1, "HUDController",
                                                           {{"jumpText", std::to_string(text->GetId())}}}});
    record.classId = ScreenClass;
    Spawn<App::Actor>(record, hudLayer);
    Level().StartPendingObjects();
    DropHero();
    Press("rght");
    RunUntil([&] { return heroActor->GetPosition().x > 260.0f; });
    Release("rght");
    NextLaunch();
    ASSERT_GE(hero->GetJumpCount(), 1) << "the hero counts its jumps";

    App::SaveState store;
    // Saving, overwriting one key and restoring sets the counter to 998 without bouncing that
    // often. The other saved values go back unchanged.
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    hero->SaveState(scope);
    scope.Set(ZUtil::Keys::jCnt, 998);
    hero->RestoreState(scope);
    // One counted bounce takes 998 to 999. The two after it would make 1001 if the count were not
    // held.
    NextLaunch();
    EXPECT_EQ(hero->GetJumpCount(), 999);
    EXPECT_EQ(text->GetText(), "999 / |FFFF00|999");
    NextLaunch();
    NextLaunch();
    EXPECT_EQ(hero->GetJumpCount(), 999);
    EXPECT_EQ(text->GetText(), "999 / |FFFF00|999");
}

TEST_F(HeroTest, LeavingTheLevelKillsAndTheRestoreBringsItBackToTheRestartPoint)
{
    auto hud = AddHud();
    DropHero();
    Run(1);
    // The place the restore is compared with, read before the hero runs off to the right.
    b2Vec2 const start = heroActor->GetPosition();
    Press("rght");
    Run(60);
    Release("rght");
    // Just below the level's lower edge at y = 0, which counts as leaving it.
    heroActor->SetPosition(b2Vec2(heroActor->GetPosition().x, -5.0f));
    Run(1);
    ASSERT_TRUE(hero->IsDead());
    EXPECT_FALSE(heroActor->IsVisible());
    EXPECT_FALSE(HeroBody()->IsEnabled());
    EXPECT_EQ(hero->GetDeathCount(), 1);

    Run(100); // 1.67 s: not yet
    EXPECT_TRUE(hero->IsDead());
    EXPECT_FALSE(hud->IsRestoring());
    // With the 100 frames before, the restore has to begin between about 1.7 s and 2.2 s after the
    // death.
    ASSERT_TRUE(RunUntil([&] { return hud->IsRestoring(); }, 30));
    // Once the flag is up, the restore itself is carried out in the frames that follow.
    Run(2);
    EXPECT_FALSE(hero->IsDead());
    EXPECT_FALSE(hud->IsRestoring()) << "the snapshot brings the flag back, so a later death restores again";
    EXPECT_TRUE(heroActor->IsVisible());
    EXPECT_TRUE(HeroBody()->IsEnabled());
    EXPECT_NEAR(heroActor->GetPosition().x, start.x, 1.0f);
    EXPECT_EQ(hero->GetDeathCount(), 1) << "deaths are not part of the snapshot";
}

TEST_F(HeroTest, TheRestartKeyRestoresADeadHeroAtOnceAndOnlyOnce)
{
    auto hud = AddHud();
    DropHero();
    Run(1);
    // 600 units past the left edge, at a height inside the level, so it is the sideways limit that
    // kills.
    heroActor->SetPosition(b2Vec2(-600.0f, 300.0f));
    Run(2);
    ASSERT_TRUE(hero->IsDead());
    // Only a couple of frames after the death, long before the delayed restore would begin by
    // itself, so the restore seen here comes from the key.
    Press("q");
    Run(1);
    EXPECT_TRUE(hud->IsRestoring());
    Release("q");
    Run(1);
    EXPECT_FALSE(hero->IsDead());
}

TEST_F(HeroTest, WithoutAHudADeadHeroIsStillRestored)
{
    DropHero();
    Run(1);
    // The level is 2000 units high, so this puts the hero 5001 units beyond its top edge.
    heroActor->SetPosition(b2Vec2(heroActor->GetPosition().x, 2000.0f + 5001.0f));
    Run(1);
    ASSERT_TRUE(hero->IsDead());
    // With no HUD to ask for the restore, the hero has to come back by itself; 200 frames allow
    // 3.3 s.
    EXPECT_TRUE(RunUntil([&] { return !hero->IsDead(); }, 200));
    EXPECT_TRUE(heroActor->IsVisible());
}

TEST_F(HeroTest, CompletingTheLevelShowsTheResultsOnceAndFliesTheHeroOut)
{
    auto results = AddResults();
    DropHero();
    Press("rght");
    RunUntil([&] { return heroActor->GetPosition().x > 300.0f; });
    Release("rght");
    // A bounce this far from the start counts, so the jump total handed to the results is not just
    // zero.
    NextLaunch();
    hero->CollectCoin();
    hero->CollectCoin();
    hero->SetSalamanderCollected();
    int const jumps = hero->GetJumpCount();
    // The exit flight is measured from here. The body is disabled on completion, so physics no
    // longer moves the hero during it.
    b2Vec2 const at = heroActor->GetPosition();
    hero->CompleteLevel();
    ASSERT_TRUE(hero->HasWon());
    EXPECT_FALSE(HeroBody()->IsEnabled());
    ASSERT_TRUE(results->IsShowing());
    EXPECT_EQ(results->GetCoins(), 2);
    EXPECT_EQ(results->GetJumps(), jumps);
    EXPECT_TRUE(results->GotSalamander());

    Run(30);
    // This coin comes after the win, and the results must go on showing 2.
    hero->CollectCoin();
    hero->CompleteLevel();
    EXPECT_EQ(results->GetCoins(), 2) << "a second level end neither records nor shows again";

    float highest = 0.0f;
    // A launch at 848.5 px/s needs 1.7 s, about 102 frames, to reach its top. The 30 frames above
    // and these 150 cover that.
    for (int i = 0; i < 150; ++i) {
        Run(1);
        highest = std::max(highest, heroActor->GetPosition().y - at.y);
    }
    // 3 × 282.8 px/s against 500 px/s² peaks near 720 px.
    EXPECT_NEAR(highest, 720.0f, 10.0f);
}

TEST_F(HeroTest, ABounceLaunchesAlongItsDirectionAtLeastAsHighAsAsked)
{
    DropHero();
    NextLaunch();
    Run(10);
    Press("rght");
    // Steering is at top speed first, so the 150 px/s in the expected sideways speed is known
    // exactly.
    RunUntil([&] { return HeroVelocity().x >= 150.0f; });
    // The direction has length 5 and is normalised to (0.6, 0.8). With a launch speed of
    // sqrt(130000) = 360.6 px/s, that adds about 216 sideways and gives 288 upwards.
    hero->Bounce(b2Vec2(3.0f, 4.0f), 130.0f);
    Run(1);
    float const speed = std::sqrt(2.0f * 500.0f * 130.0f);
    EXPECT_NEAR(HeroVelocity().x, 150.0f + 0.6f * speed, 20.0f);
    EXPECT_NEAR(HeroVelocity().y, 0.8f * speed, 10.0f);
}

TEST_F(HeroTest, ABounceWithoutDirectionStopsTheFallAndTakesTheLaunchButCountsNoJump)
{
    DropHero();
    Press("rght");
    RunUntil([&] { return heroActor->GetPosition().x > 300.0f; });
    Release("rght");
    NextLaunch();
    // A clear fall is needed, or stopping it could not be told from the top of a jump.
    ASSERT_TRUE(RunUntil([&] { return HeroVelocity().y < -100.0f; }));
    int const jumps = hero->GetJumpCount();
    // A trampoline asks in the same step: the bounce comes first and takes the launch.
    hero->Bounce(b2Vec2(0.0f, 0.0f), 0.0f);
    hero->TrampolineBounce();
    Run(1);
    EXPECT_EQ(hero->GetJumpCount(), jumps);
    EXPECT_NEAR(HeroVelocity().y, -500.0f / 60.0f, 1.0f) << "the fall stops; one step of gravity follows";
}

TEST_F(HeroTest, TrampolineSeriesRaiseThePeakAndTheFactor)
{
    DropHero();
    Run(1);
    hero->TrampolineBounce();
    EXPECT_FLOAT_EQ(hero->GetTrampolineFactor(), 1.0f);
    // The body's height is scaled by 64 to pixels and rounded. The first trampoline of a series
    // has factor 1, so the peak lies one plain jump height of 80 above it.
    float const y = std::round(HeroBody()->GetPosition().y * 64.0f);
    EXPECT_FLOAT_EQ(hero->GetTrampolinePeak(), y + 80.0f);
}

TEST_F(HeroTest, TheUntoboPotionCutsTheRiseAndChangesTheCategory)
{
    DropHero();
    NextLaunch();
    ASSERT_GT(HeroVelocity().y, 0.0f);
    hero->ApplyUntoboPotion();
    // Checked without running a frame, so the call itself must clear the upward speed.
    EXPECT_EQ(HeroVelocity().y, 0.0f);
    EXPECT_EQ(hero->GetFixture()->GetFilterData().categoryBits, 1);
}

TEST_F(HeroTest, SnapshotsRoundTripTheStateMidJumpMidDeathAndMidLift)
{
    DropHero();
    Press("rght");
    RunUntil([&] { return heroActor->GetPosition().x > 300.0f; });
    NextLaunch();
    Run(3);
    hero->CollectCoin();
    // Coins, a lift, the potion and a jump under way are all in force at once when the first
    // snapshot is taken.
    hero->BeginForcedSpeed(200.0f, 900.0f);
    hero->ApplyUntoboPotion();
    Run(1);

    App::SaveState store;
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    hero->SaveState(scope);
    int const jumps = hero->GetJumpCount();

    // The first lift must end before another can begin, since a lift in force ignores new values.
    hero->EndForcedSpeed();
    hero->CollectCoin();
    hero->BeginForcedSpeed(10.0f, 1.0f);
    heroActor->SetPosition(b2Vec2(heroActor->GetPosition().x, -10.0f));
    Run(2);
    ASSERT_TRUE(hero->IsDead());
    // A second store keeps the dead state apart, so both snapshots can be restored in turn.
    App::SaveState deadStore;
    App::SaveStateScope deadScope(&deadStore, App::SaveState::RootScope);
    hero->SaveState(deadScope);

    hero->RestoreState(scope);
    EXPECT_FALSE(hero->IsDead());
    EXPECT_EQ(hero->GetCoinsCollected(), 1);
    EXPECT_EQ(hero->GetJumpCount(), jumps);
    EXPECT_TRUE(hero->IsUntoboActive());
    EXPECT_EQ(hero->GetFixture()->GetFilterData().categoryBits, 1);
    ASSERT_TRUE(hero->HasForcedSpeed());
    // The lift comes back as it was saved, not as it was last begun.
    heroActor->SetPosition(b2Vec2(300.0f, 400.0f));
    // Death disabled the body. It is enabled and stopped by hand so that the next frame shows the
    // lift alone: 15 px/s at the saved rate of 900, against almost nothing at the later rate of 1.
    HeroBody()->SetEnabled(true);
    HeroBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    Run(1);
    EXPECT_NEAR(HeroVelocity().y, 900.0f / 60.0f, 1.0f);

    hero->RestoreState(deadScope);
    EXPECT_TRUE(hero->IsDead());
    EXPECT_EQ(hero->GetCoinsCollected(), 2);
}

TEST(LaunchSpeed, ClimbsTheHeightOrReportsNoSolution)
{
    struct Case {
        float distance, endSpeed, gravity, expected;
    };
    // The result follows from end speed squared minus twice gravity times distance. For 10, 50 and
    // -500 that is 2500 + 10000, whose root is 111.8; a negative distance lowers it, as in 40000 -
    // 10000 giving 173.2.
    for (Case const& c : {Case{10, 0, -500, 100.0f}, Case{10, 50, -500, 111.8034f}, Case{80, 0, -500, 282.8427f},
                          Case{60, 0, -500, 244.949f}, Case{-10, 200, -500, 173.205f}}) {
        EXPECT_NEAR(App::GetLaunchSpeed(c.distance, c.endSpeed, c.gravity), c.expected, 1e-3f) << c.distance;
    }
    // The last two overflow: no finite speed climbs them.
    for (Case const& c : {Case{0, 0, -500, 0}, Case{10, 0, 0, 0}, Case{10, 0, 500, 0}, Case{-10, 100, -500, 0},
                          Case{1e37f, 0, -500, 0}, Case{10, 2e19f, -500, 0}}) {
        // A root of zero counts as no solution too: -10 with end speed 100 gives 10000 - 10000.
        // ADD_FAILURE is reached only when nothing is thrown, and the remaining cases still run.
        try {
            App::GetLaunchSpeed(c.distance, c.endSpeed, c.gravity);
            ADD_FAILURE() << "no solution expected for " << c.distance << ", " << c.endSpeed << ", " << c.gravity;
        } catch (ZUtil::ArgumentException const& e) {
            EXPECT_STREQ(e.what(), "no solution");
        }
    }
}

TEST_F(HeroTest, TheFirstUpdateAtALowPhysicsRateRaisesTheJumpOnce)
{
    struct Case {
        float stepsPerSecond;
        bool pausedFirst; // a paused frame (a step of no length) comes first
        float height;
    };
    for (Case const c : {Case{45.0f, false, 84.0f}, Case{30.0f, false, 84.0f}, Case{60.0f, false, 80.0f},
                         Case{60.0f, true, 80.0f}, Case{45.0f, true, 84.0f}}) {
        // The adjustment is made once per hero, so each case needs a new one. Only its own update
        // is called, with no physics.
        auto& player = Hero(b2Vec2(100.0f, 900.0f));
        if (c.pausedFirst) {
            // A frame of no length says nothing about the physics rate, so it must not use up the
            // one-time check.
            player.Update(ZUtil::TimeStep(0, 1.0f / 60.0f, 0.0f));
        }
        ZUtil::TimeStep const step(1, 1.0f / c.stepsPerSecond, 1.0f / c.stepsPerSecond);
        player.Update(step);
        // The second update has the same step length; a repeated adjustment would show as 88
        // instead of 84.
        player.Update(step);
        EXPECT_FLOAT_EQ(player.GetJumpHeight(), c.height) << c.stepsPerSecond << (c.pausedFirst ? " paused first" : "");
    }
}

TEST_F(HeroTest, WithInputDisabledItBrakesToAStopYetKeepsBouncing)
{
    DropHero();
    Press("rght");
    Run(30);
    // The key is still down, so the braking can only come from the disabled input. Stopping from
    // 150 px/s takes 9 of the 15 frames.
    hero->SetInputDisabled(true);
    Run(15);
    EXPECT_EQ(HeroVelocity().x, 0.0f);
    EXPECT_GT(NextLaunch(), 270.0f);
}

TEST_F(HeroTest, ThePotionHalvesTheTopSpeedAndBringsAFasterHeroDownToIt)
{
    DropHero();
    Press("rght");
    Run(30);
    ASSERT_NEAR(HeroVelocity().x, 150.0f, 0.01f);
    // Right stays held, so the hero slows because its limit dropped to 75. The 75 px/s above that
    // limit take 4.5 frames at the stop rate.
    hero->ApplyUntoboPotion();
    Run(1);
    EXPECT_NEAR(HeroVelocity().x, 150.0f - 1000.0f / 60.0f, 0.5f) << "slowed at the stop rate";
    Run(10);
    EXPECT_NEAR(HeroVelocity().x, 75.0f, 0.01f);
}

TEST_F(HeroTest, ACeilingEndsTheLift)
{
    // A fixed box right above the drop point, its lower side at y = 300.
    Place(App::ObjectType::Actor, EnemyClass, FxTests::Box(150.0f, 300.0f, 350.0f, 320.0f),
          {BehaviourRecord{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}}});
    DropHero();
    hero->BeginForcedSpeed(200.0f, 2000.0f);
    hero->BeginForcedSpeed(10.0f, 1.0f); // a lift in force keeps its target and rate
    Run(10);
    // At the target gravity acts for a step, the lift then restores it.
    EXPECT_NEAR(HeroVelocity().y, 200.0f, 4.5f);
    // At 200 px/s the climb to the ceiling takes about a second; 120 frames allow two.
    ASSERT_TRUE(RunUntil([&] { return !hero->HasForcedSpeed(); }, 120));
    EXPECT_LT(heroActor->GetPosition().y, 300.0f);
}

TEST_F(HeroTest, AWarpHidesTheHudAndFliesTheHeroOutOnce)
{
    AddHud();
    DropHero();
    NextLaunch();
    b2Vec2 const at = heroActor->GetPosition();
    hero->EnterLevelWarp(42);
    EXPECT_TRUE(hero->IsWarping());
    EXPECT_FALSE(hudLayer->IsVisible());
    EXPECT_FALSE(HeroBody()->IsEnabled());
    Run(30);
    float const risen = heroActor->GetPosition().y - at.y;
    EXPECT_GT(risen, 300.0f);
    hero->EnterLevelWarp(43); // a second warp while warping changes nothing
    Run(1);
    EXPECT_GT(heroActor->GetPosition().y - at.y, risen);
}

TEST_F(HeroTest, ATouchLeftOrRightOfTheCameraSteersExceptInTheTopBand)
{
    DropHero();
    // 960 by 640 pixels show 480 by 320 units around the camera at (240, 160).
    m_Engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    Run(20);
    EXPECT_GT(HeroVelocity().x, 100.0f);
    m_Engine.PointerReleased(1, 900.0f, 320.0f, 0.0f);
    m_Engine.PointerPressed(2, 60.0f, 320.0f, 0.0f);
    Run(40);
    EXPECT_NEAR(HeroVelocity().x, -150.0f, 0.01f);
    m_Engine.PointerReleased(2, 60.0f, 320.0f, 0.0f);
    // The top 64 units are for buttons (the engine takes pixels from the top edge).
    m_Engine.PointerPressed(3, 900.0f, 10.0f, 0.0f);
    Run(20);
    EXPECT_EQ(HeroVelocity().x, 0.0f);
}

namespace {

// The hero's animation set with the five clips the hero plays, ten frames each.
void SaveHeroClips(std::string const& bundle)
{
    // Takes the place of the empty set that the scene saved for this class. It has to be written
    // before the hero is spawned, or the hero finds no clips.
    AssetWriter::AnimationSetRecord set;
    std::uint64_t id = 1;
    for (char const* name : {"jump", "magnet", "kovethStanding", "kovethWalking", "deathjump"}) {
        AssetWriter::AnimationClipRecord clip;
        clip.id = id++;
        clip.name = name;
        clip.frames.assign(10, AssetWriter::FullFrame(-1, 1));
        set.clips.push_back(clip);
    }
    AssetWriter::SaveAnimationSet(bundle, HeroClass, set);
}

// Where the clip stands, as its saved state gives it.
float TimeOf(App::AnimationInstance const& instance)
{
    // The clip's time is read through a throwaway snapshot, which leaves the instance itself
    // unchanged.
    App::SaveState store;
    App::SaveStateScope scope(&store, App::SaveState::RootScope);
    instance.SaveState(scope);
    return scope.Get<float>(ZUtil::Keys::time);
}

} // namespace

TEST_F(HeroTest, TheJumpPoseFollowsTheVerticalSpeedAndEachStateShowsItsClip)
{
    auto Showing = [&] { return heroActor->GetCurrentAnimation()->GetAnimationName(); };
    SaveHeroClips(BundlePath());
    DropHero();
    auto jump = heroActor->GetAnimationInstance("jump", "jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_GT(jump->GetEndTime(), 0.0f);
    EXPECT_EQ(heroActor->GetCurrentAnimation(), jump);
    NextLaunch();
    Run(1);
    EXPECT_EQ(TimeOf(*jump), 0.0f) << "rising at more than half the launch speed: the first frame";
    // The first frame at or below zero speed can be up to 8.3 px/s past the top, about 3% of the
    // pose's range, hence the 5% tolerance.
    RunUntil([&] { return HeroVelocity().y <= 0.0f; });
    EXPECT_NEAR(TimeOf(*jump), jump->GetEndTime() / 2.0f, jump->GetEndTime() * 0.05f) << "at the top: halfway";
    // The pose runs from plus to minus half the launch speed, about 141 px/s each way, so below
    // -150 the clip has to stand at its end.
    RunUntil([&] { return HeroVelocity().y < -150.0f; });
    Run(1);
    EXPECT_FLOAT_EQ(TimeOf(*jump), jump->GetEndTime());

    hero->NotifyMagnet(); // a magnet tells the hero in every step it touches it
    // Only a single physics step runs here. A whole frame makes two, and the hero was told of the
    // magnet just once.
    Level().GetCollisionWorld()->Step(ZUtil::TimeStep(1, 1.0f / 120.0f, 1.0f / 120.0f));
    EXPECT_EQ(Showing(), "magnet");
    // From here each state is laid over the one before: the potion replaces the magnet clip,
    // steering changes standing to walking, and a hit replaces both.
    hero->ApplyUntoboPotion();
    Run(1);
    EXPECT_EQ(Showing(), "kovethStanding");
    EXPECT_FLOAT_EQ(heroActor->GetScale().y, 3.0f);
    Press("rght");
    Run(1);
    EXPECT_EQ(Showing(), "kovethWalking");
    hero->OnHitByEnemy();
    Run(1);
    EXPECT_EQ(Showing(), "deathjump");
}
