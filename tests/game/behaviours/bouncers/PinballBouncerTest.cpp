/*
 * Lets balls and a hero run into a bumper at (200, 100) and checks the speed they leave with. A
 * launch is worth sqrt(1000 x power) pixels per second, with a power of 200 when none is given.
 * Each test places the bumper, drops or pushes a body at it and reads the body's velocity, in most
 * cases in the first frame that shows it moving away, before gravity can slow it much.
 */
#include "game/behaviours/bouncers/PinballBouncerBehaviour.h"

#include "support/SwitchScene.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace SwitchTests;

class PinballBouncerTest : public SwitchScene {
protected:
    // The size sets the actor's rectangle alone; the collision circle does not follow it, as the
    // last test shows.
    std::shared_ptr<App::Actor> PlaceBouncer(Props properties = {}, float size = 64.0f)
    {
        return PlaceActor(Around({200, 100}, size, size), {{"PinballBouncerBehaviour", properties}});
    }

    // A restitution of 0 keeps the ball from adding a bounce of its own. Side hits turn gravity
    // off so that the ball keeps its straight path to the bumper.
    std::shared_ptr<App::Actor> PlaceBall(b2Vec2 const& at, bool gravity = true)
    {
        return PlaceActor(Around(at, 16, 16),
                          {{"CirclePhysicsBehaviour", {{"isGravitated", gravity ? "1" : "0"}, {"restitution", "0"}}}});
    }

    // Runs until the ball moves away from the bumper (upward or to the left), or the frames run out.
    b2Vec2 RunUntilLaunched(std::shared_ptr<App::Actor> const& ball, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Run();
            // A falling ball has a negative y speed and a pushed one a positive x speed, so
            // neither condition holds during the approach. If the frames run out, the last
            // approach velocity is returned and fails the launch checks.
            if (BodyOf(ball)->GetLinearVelocity().y > 0.0f || BodyOf(ball)->GetLinearVelocity().x < 0.0f) {
                break;
            }
        }
        return App::CollisionWorld::PixelsPerMetre * BodyOf(ball)->GetLinearVelocity();
    }
};

TEST_F(PinballBouncerTest, BodyFallingOnTheBumperIsLaunchedToItsHeightWithSoundAndHitLook)
{
    auto bouncer = PlaceBouncer();
    // Taken before the hit, to compare with the look that returns afterwards.
    auto idle = bouncer->GetCurrentAnimation();
    auto ball = PlaceBall({200, 150});
    b2Vec2 const velocity = RunUntilLaunched(ball, 60);
    // sqrt(1000 x 200) pixels per second straight up, less one step of gravity at most.
    EXPECT_NEAR(velocity.y, 447.2f, 10.0f);
    EXPECT_NEAR(velocity.x, 0.0f, 1.0f);
    EXPECT_GE(Playing("pinball"), 1);
    EXPECT_EQ(bouncer->GetCurrentAnimation(), bouncer->GetAnimationInstance("hit", "hit"));
    Run(20);
    EXPECT_EQ(bouncer->GetCurrentAnimation(), idle) << "the hit look gives way once it has run";
}

TEST_F(PinballBouncerTest, HeroTouchingTheBumperIsBouncedAwayFromIt)
{
    // The hero's launch takes its power from jumpPower, while the balls' launches use
    // physicsPower.
    PlaceBouncer({{"jumpPower", "300"}});
    auto player = PlacePlayer(Around({200, 150}, 16, 16), {{"isGravitated", "1"}});
    Push(player, {0, -100});
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Run();
        // The hit can fall in any of the 60 frames and gravity slows the hero afterwards, so the
        // peak is kept and not the final speed.
        highest = std::max(highest, BodyOf(player)->GetLinearVelocity().y * App::CollisionWorld::PixelsPerMetre);
    }
    EXPECT_GT(highest, 300.0f) << "launched up at least as fast as 300 pixels high takes";
    EXPECT_GE(Playing("pinball"), 1);
}

TEST_F(PinballBouncerTest, SideHitAddsTheLaunchAcrossAndStopsTheVerticalSpeed)
{
    PlaceBouncer({{"physicsPower", "100"}});
    auto ball = PlaceBall({150, 100}, false);
    Push(ball, {120, 0});
    b2Vec2 const velocity = RunUntilLaunched(ball, 60);
    // sqrt(1000 x 100) is about 316, which leaves room below the bound of -250.
    EXPECT_LT(velocity.x, -250.0f) << "about sqrt(1000 x 100) away from the bumper";
    EXPECT_NEAR(velocity.y, 0.0f, 5.0f);
}

TEST_F(PinballBouncerTest, EveryContactQueuesItsOwnLaunch)
{
    // A ball with a second, equal fixture meets the bumper with two contacts
    // in the same step: two launches add twice across.
    PlaceBouncer({{"physicsPower", "100"}});
    auto ball = PlaceBall({150, 100}, false);
    b2CircleShape extra;
    extra.m_radius = 8.0f * App::CollisionWorld::MetresPerPixel;
    b2FixtureDef def;
    def.shape = &extra;
    def.density = 1.0f;
    // Box2D makes one contact per pair of fixtures, so the second circle gives the ball a second
    // contact. CreateFixture copies the shape, so the local one may go out of scope.
    BodyOf(ball)->CreateFixture(&def);
    Push(ball, {120, 0});
    b2Vec2 const velocity = RunUntilLaunched(ball, 60);
    // The bound is -720. One launch of 316, even on top of the ball's full 120 reversed, reaches
    // about -436; two reach about -752.
    EXPECT_LT(velocity.x, -120.0f - 2.0f * 300.0f) << "about twice sqrt(1000 x 100) away from the bumper";
}

TEST_F(PinballBouncerTest, BumperWithoutPowerLaunchesNothingAndRaisesNothing)
{
    for (char const* power : {"0", "-5"}) {
        PlaceBouncer({{"physicsPower", power}});
        auto ball = PlaceBall({200, 150});
        EXPECT_NO_THROW(Run(40)) << power;
        EXPECT_LT(BodyOf(ball)->GetLinearVelocity().y * App::CollisionWorld::PixelsPerMetre, 447.0f);
        // The next pass drops its ball at the same spot, so this one must stop colliding first.
        BodyOf(ball)->SetEnabled(false);
    }
}

TEST_F(PinballBouncerTest, CollisionCircleIsThirtyTwoPixelsWhateverTheActorsSize)
{
    PlaceBouncer({}, 200.0f);
    // The ball starts inside the drawn square, whose top edge is at 200. With 32 as the circle's
    // radius and 8 as the ball's, they meet near 100 + 32 + 8 = 140.
    auto ball = PlaceBall({200, 180});
    RunUntilLaunched(ball, 120);
    EXPECT_LT(ball->GetPosition().y, 150.0f) << "it fell past the drawn edge to the circle";
}

} // namespace
