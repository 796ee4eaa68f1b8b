/*
 * Throws a ball between two frogs and checks when it is caught, which frog touched it last, what
 * ends the game and what a snapshot keeps. The fixture makes the frogs first and hands their ids
 * to the ball, which moves to the right frog's catch point as it starts. The tests then step whole
 * frames and read the game behaviour's timer, last frog and catch points, or the body's velocity.
 * Where the first flight matters, the right frog has to be moved away after the ball is made and
 * before the first frame.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/helpers/FrogBallBehaviour.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <gtest/gtest.h>

#include <cmath>

using App::FrogSpecialBallBehaviour;
using MechanismTests::Around;
using MechanismTests::BehaviourRecord;
using MechanismTests::Props;

namespace {

constexpr float Pi = 3.14159265f;

class FrogSpecialBallTest : public MechanismTests::MechanismScene {
protected:
    // Two frogs 400 pixels apart that hold still (kinematic) with their
    // bodies raised by their jump height, as if always at the top of a hop,
    // so the ball meets their inner sides at the catch points.
    void Frogs()
    {
        left = Frog({300, 100});
        right = Frog({700, 100});
    }

    std::shared_ptr<App::Actor> Frog(b2Vec2 const& at)
    {
        return StartActor(Around(at, 40, 40), {{1, "BoxPhysicsBehaviour", {{"staticPosition", "1"}, {"adjustTop", "60"}}},
                                               {2, "EnemyJumperBehaviour", {}}});
    }

    // The ball starts at the right frog's catch point, where a frog that is
    // always up would pass it at once: that frog waits below for a while.
    void DuckRightFrog() { right->SetPosition({700, -500}); }
    void RaiseRightFrog() { right->SetPosition({700, 100}); }

    // Call Frogs() first to get a running game: without both frogs no ids are added and the ball
    // has only the properties passed in. An id the caller already gave is kept, since emplace does
    // not overwrite.
    std::shared_ptr<App::Actor> Ball(Props properties = {}, bool physicsFirst = true)
    {
        if (left && right) {
            properties.emplace("frogLeft", std::to_string(left->GetId()));
            properties.emplace("frogRight", std::to_string(right->GetId()));
        }
        BehaviourRecord const physics{1, "CirclePhysicsBehaviour", {{"restitution", "0"}}};
        BehaviourRecord const game{2, "FrogSpecialBallBehaviour", properties};
        return StartActor(Around({500, 400}, 20, 20),
                          physicsFirst ? std::vector<BehaviourRecord>{physics, game}
                                       : std::vector<BehaviourRecord>{game, physics});
    }

    static std::shared_ptr<FrogSpecialBallBehaviour> Game(std::shared_ptr<App::Actor> const& ball)
    {
        return BehaviourOf<FrogSpecialBallBehaviour>(ball);
    }

    // The game reports a frog by the id of its physics object, not by the actor id that frogLeft
    // and frogRight take, so GetLastFrog() is compared with this.
    static std::uint64_t FrogId(std::shared_ptr<App::Actor> const& frog)
    {
        return BehaviourOf<App::BasePhysicsBehaviour>(frog)->App::PhysicsObject::GetId();
    }

    std::shared_ptr<App::Actor> left;
    std::shared_ptr<App::Actor> right;
};

TEST_F(FrogSpecialBallTest, BallStartsAtTheRightFrogAndReachesTheLeftOneWhenItRises)
{
    Frogs();
    auto ball = Ball();
    auto game = Game(ball);
    ASSERT_TRUE(game->IsRunning());
    EXPECT_FLOAT_EQ(BehaviourOf<App::EnemyJumperBehaviour>(left)->GetJumpTimer(), 1.0f);
    EXPECT_FLOAT_EQ(BehaviourOf<App::EnemyJumperBehaviour>(right)->GetJumpTimer(), 0.0f);
    // Catch points: beside each frog, its jump height (60) plus the ball's half height above it.
    EXPECT_EQ(game->GetLeftCatch(), b2Vec2(320, 170));
    EXPECT_EQ(game->GetRightCatch(), b2Vec2(680, 170));
    EXPECT_EQ(ball->GetPosition(), b2Vec2(680, 170));
    DuckRightFrog();

    // Time to rise 60 pixels against 500 pixels per second squared: the take-off speed sqrt(2 *
    // 500 * 60) = 244.9 divided by 500 gives 0.49 s. The timer starts half of that below zero, at
    // about -0.245, so the first flight lasts about 1.245 s or 75 frames, inside the limit of 120.
    float const rise = std::sqrt(2.0f * 500.0f * 60.0f) / 500.0f;
    EXPECT_NEAR(game->GetTimer(), -0.5f * rise, 1e-5f);
    float const flight = 1.0f + 0.5f * rise;
    float closest = 1e9f;
    int frames = 0;
    while (game->GetLastFrog() == 0 && frames < 120) {
        RunFrame();
        ++frames;
        // The minimum is kept over the whole flight because the ball may already be on its way
        // back in the frame that ends the loop.
        closest = std::min(closest, (ball->GetPosition() - game->GetLeftCatch()).Length());
    }
    EXPECT_EQ(game->GetLastFrog(), FrogId(left));
    EXPECT_NEAR(frames / 60.0f, flight, 0.1f) << "the left frog touched it at the end of the flight";
    EXPECT_LT(closest, 12.0f);
}

TEST_F(FrogSpecialBallTest, FrogsPassTheBallToAndFroUntilItHitsSomethingElse)
{
    Frogs();
    auto ball = Ball();
    auto game = Game(ball);
    DuckRightFrog();
    std::vector<std::uint64_t> passes;
    for (int frame = 0; frame < 360; ++frame) {
        // Half a second in, the ball is well away on its first flight of 1.245 s, so the right
        // frog can come back up without touching it.
        if (frame == 30) {
            RaiseRightFrog();
        }
        RunFrame();
        if (passes.empty() || passes.back() != game->GetLastFrog()) {
            passes.push_back(game->GetLastFrog());
        }
    }
    // The first entry is 0, read before a frog has touched the ball, so four entries stand for
    // three touches.
    ASSERT_GE(passes.size(), 4u) << "several passes in six seconds";
    for (std::size_t i = 2; i < passes.size(); ++i) {
        EXPECT_NE(passes[i], passes[i - 1]) << "each frog passes once per touch";
    }
    EXPECT_TRUE(game->IsRunning());
    EXPECT_GT(ball->GetPosition().y, 100.0f) << "never dropped";

    // The lower edge is at 210, so a ball of half height 10 meets it once its centre is at 200,
    // only 30 above the catch points. It spans x from 400 to 600, clear of both frogs.
    StartWall(Around({500, 215}, 200, 10)); // a ceiling low enough to meet the arcs
    RunSeconds(2.0f);
    EXPECT_FALSE(game->IsRunning()) << "a solid contact ends the game";
}

TEST_F(FrogSpecialBallTest, WithoutBothFrogsTheBallIsAnOrdinaryBody)
{
    left = Frog({300, 100});
    // right stays null here, so Ball() leaves these two ids as they are.
    auto ball = Ball({{"frogLeft", std::to_string(left->GetId())}, {"frogRight", "999999"}});
    EXPECT_FALSE(Game(ball)->IsRunning());
    EXPECT_EQ(ball->GetPosition(), b2Vec2(500, 400));
    RunSeconds(0.5f);
    EXPECT_LT(ball->GetPosition().y, 400.0f) << "it falls like anything else";
}

TEST_F(FrogSpecialBallTest, BallListedBeforeItsPhysicsIsStillThrown)
{
    Frogs();
    auto ball = Ball({}, false);
    ASSERT_TRUE(Game(ball)->IsRunning());
    // The body belongs to the behaviour listed second, so the throw made at the start has to reach
    // it even though the game behaviour comes first.
    b2Body* body = BodyOf(ball);
    ASSERT_NE(body, nullptr);
    EXPECT_LT(body->GetLinearVelocity().x, 0.0f) << "thrown towards the left frog";
    EXPECT_LE(std::fabs(body->GetAngularVelocity()), 3.0f * Pi);
}

TEST_F(FrogSpecialBallTest, EachThrowTakesANewSpinAndALateThrowStillHasAFlight)
{
    Frogs();
    auto ball = Ball();
    auto game = Game(ball);
    std::vector<float> spins;
    for (int i = 0; i < 5; ++i) {
        game->Throw({680, 170}, {320, 170});
        spins.push_back(BodyOf(ball)->GetAngularVelocity());
        EXPECT_GE(spins.back(), -3.0f * Pi);
        EXPECT_LT(spins.back(), 3.0f * Pi);
    }
    EXPECT_NE(spins[0], spins[1]);

    // With both frogs out of reach no catch interferes with the timer, which can then run past the
    // half period further down.
    right->SetPosition({3000, 100}); // nobody catches the ball on the right
    left->SetPosition({-3000, 100});
    // A pass late in the half period still flies for exactly what is left of it.
    for (int frame = 0; frame < 300 && game->GetTimer() <= 0.6f; ++frame) {
        RunFrame();
    }
    // The half period is one second. At a timer of 0.65 there are 0.35 s left for 360 pixels to
    // the left, which takes -360 / 0.35, about -1029 pixels per second. Box2D works in units of 64
    // pixels, hence the factor in the check.
    float const remaining = 1.0f - game->GetTimer();
    ASSERT_GT(remaining, 0.05f);
    ASSERT_LT(remaining, 0.4f);
    game->Throw({680, 170}, {320, 170});
    EXPECT_NEAR(BodyOf(ball)->GetLinearVelocity().x * 64.0f, -360.0f / remaining, 1.0f);
    // One second minus the timer is negative by now. As a flight time it would throw the ball the
    // wrong way, so FlightTime() has to stay above zero.
    RunSeconds(3.0f);
    ASSERT_GT(game->GetTimer(), 1.0f) << "the flight it should end is long over";
    EXPECT_GT(game->FlightTime(), 0.0f);
    game->Throw({680, 170}, {320, 170});
    b2Vec2 const v = BodyOf(ball)->GetLinearVelocity();
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(FrogSpecialBallTest, SnapshotRoundTripsTheGamesKeys)
{
    Frogs();
    auto ball = Ball();
    auto game = Game(ball);
    RunSeconds(1.6f);
    Level().TakeSnapshot();
    // Read before running on, because the next second moves the game away from the saved moment.
    bool const running = game->IsRunning();
    std::uint64_t const last = game->GetLastFrog();
    float const timer = game->GetTimer();
    RunSeconds(1.0f);
    Level().RestoreSnapshot();
    EXPECT_EQ(game->IsRunning(), running);
    EXPECT_EQ(game->GetLastFrog(), last);
    EXPECT_FLOAT_EQ(game->GetTimer(), timer);
}

} // namespace
