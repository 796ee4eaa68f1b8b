/*
 * Checks two kinds of moving platform: one that swings along a segment and one that travels in a
 * straight line and bounces off obstacles. Each test gives a platform its speed and direction as
 * properties, runs frames and compares its place and clip with distance = speed * time. Meetings
 * with walls and other platforms, out-of-range settings, a slower physics rate and snapshots are
 * covered as well. Lengths are in pixels and frames last 1/60 s unless a test passes another step.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/platforms/DiagonalBehaviour.h"
#include "game/behaviours/platforms/MoverDetector.h"
#include "game/behaviours/platforms/OscillatingBehaviour.h"

#include <gtest/gtest.h>

#include <cmath>

using App::DiagonalBehaviour;
using App::OscillatingBehaviour;
using MechanismTests::Around;
using MechanismTests::Props;

namespace {

class MovingPlatformTest : public MechanismTests::MechanismScene {
protected:
    // A kinematic platform 40 by 10 at the point with an oscillating behaviour.
    std::shared_ptr<App::Actor> Oscillator(b2Vec2 const& at, Props const& properties)
    {
        // The physics behaviour comes first in the list and the mover second; the mover drives the
        // body that the first one provides.
        return StartActor(Around(at, 40, 10), {{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
                                               {2, "OscillatingBehaviour", properties}});
    }

    std::shared_ptr<App::Actor> Diagonal(b2Vec2 const& at, Props const& properties = {})
    {
        return StartActor(Around(at, 20, 20), {{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}},
                                               {2, "DiagonalBehaviour", properties}});
    }
};

// minMove and maxMove are distances from the start along the direction (moveX, moveY), which
// points right by default. A negative minMove puts that end behind the start.
Props Swing(char const* minMove, char const* maxMove, char const* speed, char const* moveX = "1",
            char const* moveY = "0")
{
    return {{"moveX", moveX}, {"moveY", moveY}, {"minMove", minMove}, {"maxMove", maxMove}, {"speed", speed}};
}

TEST_F(MovingPlatformTest, OscillatorSweepsItsSegmentAndTurnsAtBothEndsWithItsAnimation)
{
    // The way from the middle to one end takes 40 / 50 = 0.8 s, and from end to end 80 / 50 = 1.6
    // s.
    auto platform = Oscillator({500, 500}, Swing("-40", "40", "50"));
    EXPECT_EQ(CurrentClip(*platform), "right") << "starts forwards, towards the maxMove end";

    float lowest = 1e9f;
    float highest = -1e9f;
    for (int frame = 0; frame < 48; ++frame) { // 0.8 s: at the maxMove end
        RunFrame();
    }
    // The actor shows where the body went in the frame's sub-step, for the clock at its start.
    EXPECT_NEAR(platform->GetPosition().x, 540.0f, 1.0f);
    for (int frame = 0; frame < 96; ++frame) { // 1.6 s more: at the minMove end
        RunFrame();
        lowest = std::min(lowest, platform->GetPosition().x);
        highest = std::max(highest, platform->GetPosition().x);
        // The clip is looked at a few frames after the turn, when the platform is surely on its
        // way back.
        if (frame == 10) {
            EXPECT_EQ(CurrentClip(*platform), "left") << "turned at the maxMove end";
        }
    }
    EXPECT_NEAR(platform->GetPosition().x, 460.0f, 1.0f);
    // One pixel of slack on either side of 460 to 540 shows that the platform never leaves its
    // segment.
    EXPECT_GE(lowest, 459.0f);
    EXPECT_LE(highest, 541.0f);
    RunSeconds(0.2f);
    EXPECT_EQ(CurrentClip(*platform), "right");
    EXPECT_NEAR(platform->GetPosition().y, 500.0f, 0.01f) << "a horizontal segment keeps its height";
}

TEST_F(MovingPlatformTest, OscillatorStartsAtTheNearestPointOfASegmentOnOneSide)
{
    // The segment runs from 520 to 560 and leaves out the start at 500. At speed 40 one frame
    // covers less than a pixel, so reaching 520 at once shows a jump rather than travel.
    auto platform = Oscillator({500, 500}, Swing("20", "60", "40", "0", "1"));
    RunFrame();
    EXPECT_NEAR(platform->GetPosition().y, 520.0f, 0.5f) << "sent to the minMove end in the first sub-step";
    EXPECT_EQ(CurrentClip(*platform), "up");
}

TEST_F(MovingPlatformTest, TwoOscillatorsMeetingHeadOnBothTurnWithoutPushingEachOther)
{
    auto left = Oscillator({400, 500}, Swing("-200", "200", "100"));
    // The gap of 120 closes at 200 pixels per second, so the 40 wide platforms touch after 80 /
    // 200 = 0.4 s, at about 440 and 480. In the remaining 0.6 s each goes back about 60. The
    // segment ends lie 200 away and play no part in the turn.
    auto right = Oscillator({520, 500}, Swing("-200", "200", "100", "-1"));
    float closest = 1e9f;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        closest = std::min(closest, right->GetPosition().x - left->GetPosition().x);
    }
    EXPECT_GE(closest, 35.0f) << "the detectors (40 wide, with Box2D's skin) turned them as they touched";
    EXPECT_LE(closest, 45.0f);
    EXPECT_LT(left->GetPosition().x, 440.0f) << "both travel apart again";
    EXPECT_GT(right->GetPosition().x, 480.0f);
    EXPECT_EQ(CurrentClip(*left), "left");
    EXPECT_EQ(CurrentClip(*right), "right") << "its backwards, since its segment points left";
    EXPECT_NEAR(BodyOf(left)->GetAngularVelocity(), 0.0f, 1e-4f);
}

TEST_F(MovingPlatformTest, OscillatorTurnsAtAFixedWallInItsPath)
{
    StartWall(Around({600, 500}, 20, 200));
    // The centre can get to 590 - 20 = 570, reached after 70 / 120 = 0.58 s. The rest of the 1.5 s
    // takes the platform well back to the left, below 560.
    auto platform = Oscillator({500, 500}, Swing("-300", "300", "120"));
    float furthest = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        RunFrame();
        furthest = std::max(furthest, platform->GetPosition().x);
    }
    EXPECT_LE(furthest, 572.0f) << "its right edge stopped at the wall's left face (590)";
    EXPECT_GE(furthest, 565.0f);
    EXPECT_LT(platform->GetPosition().x, 560.0f);
}

TEST_F(MovingPlatformTest, OscillatorWithoutARangeOrSpeedHoldsStillInsteadOfFailing)
{
    struct Case {
        Props properties;
        char const* what;
    };
    // Each case leaves the swing without a usable length, speed or direction. The platform must
    // then start, run and stay at its place.
    Case const cases[] = {{{}, "defaults 0 and 0"},
                          {Swing("40", "-40", "50"), "maxMove below minMove"},
                          {Swing("-40", "40", "0"), "speed 0"},
                          {Swing("-40", "40", "50", "0", "0"), "no direction"}};
    for (Case const& c : cases) {
        std::shared_ptr<App::Actor> platform;
        ASSERT_NO_THROW(platform = Oscillator({300, 300}, c.properties)) << c.what;
        ASSERT_NO_THROW(RunSeconds(0.5f)) << c.what;
        EXPECT_NEAR(platform->GetPosition().x, 300.0f, 0.01f) << c.what;
        EXPECT_NEAR(platform->GetPosition().y, 300.0f, 0.01f) << c.what;
    }
}

// Moves, speeds and offsets far beyond any level are held at 1e6: a speed of
// 1e9 at a time offset of 1e30 put the phase, and so the body, at NaN.
TEST_F(MovingPlatformTest, OscillatorWithHugeValuesKeepsItsBodyFinite)
{
    Props swing = Swing("-1", "40", "1e9");
    // Swing has no parameter for the time offset, so it is added to the finished properties.
    swing["timeOffset"] = "1e30";
    auto platform = Oscillator({300, 300}, swing);
    RunSeconds(0.25f);
    b2Body const* body = BodyOf(platform);
    ASSERT_NE(body, nullptr);
    b2Vec2 const p = body->GetPosition();
    b2Vec2 const v = body->GetLinearVelocity();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(MovingPlatformTest, OscillatorReconfiguredInAnotherDirectionTakesTheOtherAnimations)
{
    auto platform = Oscillator({300, 300}, Swing("-40", "40", "50"));
    auto oscillator = BehaviourOf<OscillatingBehaviour>(platform);
    // The arguments are the centre, the direction, the two ends, the speed and the time offset.
    // Forwards is now down, and the clip follows at once, before any frame has run.
    ASSERT_NO_THROW(oscillator->Configure({300, 300}, {0, -1}, -40, 40, 50, 0));
    EXPECT_EQ(CurrentClip(*platform), "down");
    oscillator->Reset();
    RunSeconds(1.0f);
    // The actor shows the clock at the start of the last sub-step, 59/60 s. That is 49.2 pixels of
    // travel, 40 down and 9.2 back, which leaves y at about 269.2.
    EXPECT_LT(platform->GetPosition().y, 270.0f);
    EXPECT_NEAR(platform->GetPosition().x, 300.0f, 0.01f);
}

TEST_F(MovingPlatformTest, SlowPhysicsRateTakesTheSlowRateSpeedForGood)
{
    // The far maxMove keeps the platform from turning during the test, so its place tells the
    // speed directly.
    auto fast = Oscillator({300, 300}, {{"moveX", "1"}, {"maxMove", "500"}, {"speed", "60"}, {"3gSpeed", "120"}});
    auto diagonal = Diagonal({300, 800}, {{"moveX", "1"}, {"moveY", "0"}, {"3gSpeed", "200"}});
    for (int frame = 0; frame < 40; ++frame) {
        // Forty steps of 1/40 s make one second. The oscillator shows 39 of them, 300 + 120 * 39 /
        // 40 = 417, while at its normal speed of 60 it would be near 358. The diagonal mover shows
        // the whole second, 300 + 200 = 500.
        RunFrame(1, 1.0f / 40.0f);
    }
    EXPECT_NEAR(fast->GetPosition().x, 417.0f, 0.5f) << "39 sub-steps shown at the slow-rate speed";
    EXPECT_NEAR(diagonal->GetPosition().x, 500.0f, 1.0f);
    EXPECT_FLOAT_EQ(BehaviourOf<DiagonalBehaviour>(diagonal)->GetSpeed(), 200.0f);
}

TEST_F(MovingPlatformTest, OscillatorRestoredMidSwingRepeatsTheSameMotion)
{
    auto platform = Oscillator({500, 500}, Swing("-40", "40", "50"));
    // After 0.6 s the platform is 30 to the right and still going out, so the 60 recorded frames
    // include the turn at 0.8 s.
    RunSeconds(0.6f);
    Level().TakeSnapshot();
    std::vector<float> first;
    for (int frame = 0; frame < 60; ++frame) {
        RunFrame();
        first.push_back(platform->GetPosition().x);
    }
    std::string const clip = CurrentClip(*platform);
    Level().RestoreSnapshot();
    for (int frame = 0; frame < 60; ++frame) {
        // Comparing frame by frame also catches a turn made at the wrong moment, which the end
        // position alone could hide.
        RunFrame();
        EXPECT_NEAR(platform->GetPosition().x, first[static_cast<std::size_t>(frame)], 0.01f) << frame;
    }
    EXPECT_EQ(CurrentClip(*platform), clip);
}

TEST_F(MovingPlatformTest, DiagonalMoverGoesDownLeftByDefaultShowingLeft)
{
    auto mover = Diagonal({500, 500});
    RunSeconds(1.0f);
    // The default speed is 100 along the diagonal, which is 100 / sqrt(2) = 70.71 on each axis.
    EXPECT_NEAR(mover->GetPosition().x, 500.0f - 70.71f, 1.0f);
    EXPECT_NEAR(mover->GetPosition().y, 500.0f - 70.71f, 1.0f);
    EXPECT_EQ(CurrentClip(*mover), "left");
}

TEST_F(MovingPlatformTest, DiagonalMoverMirrorsOffAWallAndGoesStraightBackOutOfACorner)
{
    StartWall(Around({400, 500}, 20, 400));
    // The wall's right face is at 410 and the mover's half width is 10, so it touches with its
    // centre at 420. Those 30 pixels take 30 / 70.71 = 0.42 s, which leaves time for the bounce to
    // show before 0.6 s.
    auto wall = Diagonal({450, 500});
    RunSeconds(0.6f);
    auto bounced = BehaviourOf<DiagonalBehaviour>(wall);
    EXPECT_GT(bounced->GetDirection().x, 0.0f) << "x flipped at the wall";
    EXPECT_LT(bounced->GetDirection().y, 0.0f) << "y kept";
    EXPECT_EQ(CurrentClip(*wall), "right");
    EXPECT_GE(wall->GetPosition().x, 419.0f);

    StartWall(Around({1000, 950}, 400, 20)); // a floor below ...
    StartWall(Around({1050, 1100}, 20, 400)); // ... meeting a wall on the right
    // The mover's right edge is at 1035 and its bottom at 965, each 5 short of the wall (1040) and
    // the floor (960). It meets both together, so both parts of its direction flip.
    auto corner = Diagonal({1025, 975}, {{"moveX", "1"}, {"moveY", "-1"}});
    RunSeconds(0.5f);
    auto back = BehaviourOf<DiagonalBehaviour>(corner);
    EXPECT_LT(back->GetDirection().x, 0.0f);
    EXPECT_GT(back->GetDirection().y, 0.0f);
}

TEST_F(MovingPlatformTest, DiagonalMoverRestoredComesBackWithItsDirection)
{
    StartWall(Around({400, 500}, 20, 400));
    auto mover = Diagonal({450, 500});
    Level().TakeSnapshot();
    RunSeconds(0.6f);
    b2Vec2 const after = mover->GetPosition();
    Level().RestoreSnapshot();
    // Before the restore the mover had bounced and was going right. The direction must come back
    // with the position, or the second run would not end at the same place.
    EXPECT_LT(BehaviourOf<DiagonalBehaviour>(mover)->GetDirection().x, 0.0f);
    RunSeconds(0.6f);
    EXPECT_NEAR(mover->GetPosition().x, after.x, 0.5f);
    EXPECT_NEAR(mover->GetPosition().y, after.y, 0.5f);
}

TEST_F(MovingPlatformTest, DiagonalSetPositionMovesBodyAndDetector)
{
    auto mover = Diagonal({450, 500});
    auto diagonal = BehaviourOf<DiagonalBehaviour>(mover);
    diagonal->SetPosition({100, 120});
    EXPECT_EQ(mover->GetPosition(), b2Vec2(100, 120));
    // Bodies are placed in metres, so the expected point is converted. The body and the detector
    // are checked separately, since a detector left behind would sense obstacles at the old place.
    b2Vec2 const metres = App::CollisionWorld::MetresPerPixel * b2Vec2(100, 120);
    EXPECT_NEAR(BodyOf(mover)->GetPosition().x, metres.x, 1e-5f);
    EXPECT_NEAR(diagonal->GetDetector()->GetBody()->GetPosition().y, metres.y, 1e-5f);
}

} // namespace
