/*
 * Checks a platform that vanishes when the player lands on it and returns after a delay. Each test
 * starts a platform and usually drops a player or crate from 40 pixels above, then runs frames and
 * watches the intact flag, the timer, the visibility and the body. The remaining tests cover the
 * start phase of the idle animation, a clip without length, and a snapshot taken during the
 * countdown.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/platforms/CrumblingPlatformBehaviour.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

using App::CrumblingPlatformBehaviour;
using MechanismTests::Around;
using MechanismTests::Props;

namespace {

class CrumblingPlatformTest : public MechanismTests::MechanismScene {
protected:
    // The two property sets are separate: objectProperties belong to the actor itself and hold the
    // away time, while properties belong to the behaviour and hold the effect. The platform is 60
    // by 10, so its top lies 5 above the given point.
    std::shared_ptr<App::Actor> Platform(b2Vec2 const& at, Props const& objectProperties = {},
                                         Props const& properties = {})
    {
        return StartActor(Around(at, 60, 10), {{1, "CrumblingPlatformBehaviour", properties}}, objectProperties);
    }

    static std::shared_ptr<CrumblingPlatformBehaviour> Crumbling(std::shared_ptr<App::Actor> const& platform)
    {
        return BehaviourOf<CrumblingPlatformBehaviour>(platform);
    }

    // Frames until the platform has gone, at most `limit`; the count run.
    int RunUntilGone(std::shared_ptr<App::Actor> const& platform, int limit = 120)
    {
        int frames = 0;
        // A platform that never goes makes this return the limit, so a caller can tell that case
        // by comparing the result with it.
        while (Crumbling(platform)->IsIntact() && frames < limit) {
            RunFrame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(CrumblingPlatformTest, PlayerLandingBurstsItInTheSameSubStepAndItComesBackAfterItsTime)
{
    auto effect = StartEffect(12);
    auto platform = Platform({500, 500}, {{"Time", "0.5"}}, {{"effect", std::to_string(EffectClass)}});
    EXPECT_EQ(CurrentClip(*platform), "on");
    EXPECT_EQ(BodyOf(platform)->GetType(), b2_kinematicBody);
    auto player = StartPlayer({500, 540});

    int const frames = RunUntilGone(platform);
    ASSERT_LT(frames, 120) << "landing on it bursts it";
    EXPECT_FALSE(platform->IsVisible());
    EXPECT_FALSE(BodyOf(platform)->IsEnabled());
    EXPECT_EQ(LiveParticles(*effect), 12) << "one burst of the effect's own size";
    EXPECT_NEAR(effect->GetPosition().x, 500.0f, 0.01f);
    EXPECT_GT(player->GetPosition().y, 505.0f) << "the player was still above it";

    RunSeconds(0.4f);
    EXPECT_FALSE(Crumbling(platform)->IsIntact());
    // 0.4 s + 0.2 s passes the away time of 0.5 s, while the check before it fell short of that.
    RunSeconds(0.2f);
    EXPECT_TRUE(Crumbling(platform)->IsIntact()) << "back after half a second";
    EXPECT_TRUE(platform->IsVisible());
    EXPECT_TRUE(BodyOf(platform)->IsEnabled());
    EXPECT_EQ(LiveParticles(*effect), 12) << "no second burst";
}

TEST_F(CrumblingPlatformTest, OnlyThePlayerLandingFromAboveTriggersIt)
{
    auto fromBelow = Platform({500, 500});
    auto jumper = StartPlayer({500, 470});
    // 8 metres per second upwards takes the player through the platform within the 12 frames (0.2
    // s) that follow, in spite of gravity.
    BodyOf(jumper)->SetLinearVelocity(b2Vec2(0.0f, 8.0f));
    for (int frame = 0; frame < 12; ++frame) {
        RunFrame();
    }
    EXPECT_TRUE(Crumbling(fromBelow)->IsIntact()) << "the player rose through it from below";
    EXPECT_GT(jumper->GetPosition().y, 505.0f);

    auto underCrate = Platform({900, 500});
    auto crate = StartActor(Around({900, 540}, 20, 20), {{1, "BoxPhysicsBehaviour", {{"restitution", "0"}}}});
    RunSeconds(1.0f);
    EXPECT_TRUE(Crumbling(underCrate)->IsIntact()) << "a crate rests on it for good";
    // A resting crate has its centre at 500 + 5 + 10 = 515: half the platform's height and half
    // its own above the platform's centre.
    EXPECT_NEAR(crate->GetPosition().y, 515.0f, 1.5f);
}

TEST_F(CrumblingPlatformTest, AwayTimeIsTheObjectsOwnTimePropertyWithThreeSecondsByDefault)
{
    struct Case {
        Props objectProperties;
        Props properties;
        float timer;
        float seconds;
    };
    // In the first case the Time stands on the behaviour, where it has no effect, so the default
    // of 3 s holds. A negative Time is kept in the timer as it is, but the platform is back at
    // once.
    Case const cases[] = {{{}, {{"Time", "0.5"}}, 3.0f, 3.0f},
                          {{{"Time", "1"}}, {}, 1.0f, 1.0f},
                          {{{"Time", "-2"}}, {}, -2.0f, 0.0f}};
    float x = 200.0f;
    for (Case const& c : cases) {
        auto platform = Platform({x, 500}, c.objectProperties, c.properties);
        StartPlayer({x, 540});
        RunUntilGone(platform);
        // The timer still holds the full away time here, because RunUntilGone stops at the frame
        // in which the platform went.
        EXPECT_NEAR(Crumbling(platform)->GetTimer(), c.timer, 1e-4f) << x;
        int frames = 0;
        while (!Crumbling(platform)->IsIntact() && frames < 400) {
            RunFrame();
            ++frames;
        }
        EXPECT_NEAR(frames * (1.0f / 60.0f), c.seconds, 2.5f / 60.0f) << x;
        // Platforms stand 400 apart, so each player comes down on its own one.
        x += 400.0f;
    }
}

TEST_F(CrumblingPlatformTest, OnAnimationStartsInAPhaseOfThePlatformsPlace)
{
    // (y - x) / 500 wrapped into the one-second clip.
    struct Case {
        b2Vec2 at;
        float time;
    };
    // (300 - 100) / 500 gives 0.4 directly; (100 - 300) / 500 gives -0.4, which wraps round to
    // 0.6.
    for (Case const& c : {Case{{100, 300}, 0.4f}, Case{{300, 100}, 0.6f}}) {
        auto platform = Platform(c.at);
        App::SaveState state;
        App::SaveStateScope scope(&state, App::SaveState::RootScope);
        // The clip's time is read by letting the animation save itself and looking up the time key
        // in the scope.
        platform->GetCurrentAnimation()->SaveState(scope);
        EXPECT_NEAR(scope.Get<float>(ZUtil::Keys::time), c.time, 1e-5f);
    }
}

TEST_F(CrumblingPlatformTest, OnClipWithoutLengthStartsWithoutFailing)
{
    auto record = ActorRecord(Around({500, 500}, 60, 10), {{1, "CrumblingPlatformBehaviour", {}}});
    record.classId = EmptyClipSet;
    std::shared_ptr<App::Actor> platform;
    // Both making the object and starting it are inside the check, so a failure in either step is
    // caught.
    ASSERT_NO_THROW({
        platform = Spawn<App::Actor>(record);
        Level().StartPendingObjects();
    });
    EXPECT_TRUE(Crumbling(platform)->IsIntact());
}

TEST_F(CrumblingPlatformTest, SnapshotTakenWhileAwayResumesTheCountdown)
{
    auto platform = Platform({500, 500}, {{"Time", "1"}});
    auto player = StartPlayer({500, 540});
    RunUntilGone(platform);
    player->SetPosition({3000, 1800}); // well away, so that nothing lands on it again
    RunSeconds(0.5f);
    Level().TakeSnapshot();
    float const saved = Crumbling(platform)->GetTimer();
    // Lets the platform come back first, so the restore has to take it away again.
    RunSeconds(1.0f);
    ASSERT_TRUE(Crumbling(platform)->IsIntact());

    Level().RestoreSnapshot();
    EXPECT_FALSE(Crumbling(platform)->IsIntact());
    EXPECT_FLOAT_EQ(Crumbling(platform)->GetTimer(), saved);
    EXPECT_FALSE(BodyOf(platform)->IsEnabled()) << "the body's state comes back with the world";
    EXPECT_FALSE(platform->IsVisible());
    bool cameBack = false;
    // With Time 1 and 0.5 s already run, about 0.5 s remains, so the loop allows about 33 frames.
    for (int frame = 0; frame < static_cast<int>((saved + 0.05f) * 60.0f) && !cameBack; ++frame) {
        RunFrame();
        cameBack = Crumbling(platform)->IsIntact();
    }
    EXPECT_TRUE(cameBack);
}

} // namespace
