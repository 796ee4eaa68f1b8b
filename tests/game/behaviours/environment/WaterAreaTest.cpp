/*
 * Puts crates, the player and a hand-made body into a water box and checks their buoyancy, the
 * splashes, the record of who is in the water and what a snapshot restores. Water() starts the
 * area, frames move the bodies, and the tests read membership, the applied force and the effect's
 * live particles. The boxes all end at y 404, which puts the surface at 400. Actor positions are
 * in pixels but Box2D works in metres, so values given to or read from a b2Body need converting.
 */
#include "support/MechanismScene.h"

#include "game/behaviours/environment/Buoyancy.h"
#include "game/behaviours/environment/WaterAreaBehaviour.h"
#include "game/objects/Box.h"

#include <gtest/gtest.h>

#include <cmath>

using App::WaterAreaBehaviour;
using MechanismTests::Around;
using MechanismTests::Props;

namespace {

constexpr float MetresPerPixel = App::CollisionWorld::MetresPerPixel;

class WaterAreaTest : public MechanismTests::MechanismScene {
protected:
    // Water over the box, its top 4 pixels below the box's own.
    std::shared_ptr<App::Box> Water(b2AABB const& box, Props properties = {})
    {
        auto water = Spawn<App::Box>(FxTests::Record(App::ObjectType::Box, box, {},
                                                     {{1, "WaterAreaBehaviour", std::move(properties)}}));
        Level().StartPendingObjects();
        return water;
    }

    static std::shared_ptr<WaterAreaBehaviour> WaterOf(std::shared_ptr<App::Box> const& box)
    {
        return BehaviourOf<WaterAreaBehaviour>(box);
    }

    std::shared_ptr<App::Actor> Crate(b2Vec2 const& at, Props properties = {})
    {
        return StartActor(Around(at, 20, 20), {{1, "BoxPhysicsBehaviour", std::move(properties)}});
    }

    // Looks the behaviour up by its physics base type, so it serves crates and the player alike.
    // The actor must have one, as the result is dereferenced at once, and the reference must not
    // outlive the actor.
    static App::PhysicsObject& PhysicsOf(std::shared_ptr<App::Actor> const& actor)
    {
        return *BehaviourOf<App::BasePhysicsBehaviour>(actor);
    }

    // Adds up the fixtures' submerged parts in square metres, with the water line given in pixels.
    // Overlapping fixtures count twice.
    static float SubmergedArea(b2Body const& body, float waterLinePixels)
    {
        float area = 0.0f;
        for (b2Fixture const* f = body.GetFixtureList(); f != nullptr; f = f->GetNext()) {
            area += App::SubmergedFixture(*f, waterLinePixels * MetresPerPixel).area;
        }
        return area;
    }
};

TEST_F(WaterAreaTest, CrateFloatsAtTheSurfaceAndIsSlowedByTheWater)
{
    auto water = Water(FxTests::Box(0, 0, 2000, 404));
    // The box is centred at y 202, so the shift puts it at 198.
    EXPECT_EQ(water->GetPosition(), b2Vec2(1000, 198)) << "moved 4 pixels down";
    // At this density the crate should settle with its bottom 20 / 1.75 = 11.4 pixels below the
    // surface, which puts its centre at about 398.6.
    auto crate = Crate({500, 600}, {{"density", "1"}, {"restitution", "0"}});
    float deepest = 1e9f;
    for (int frame = 0; frame < 300; ++frame) {
        RunFrame();
        deepest = std::min(deepest, crate->GetPosition().y);
    }
    EXPECT_TRUE(WaterOf(water)->Contains(PhysicsOf(crate).GetId()));
    EXPECT_GT(deepest, 300.0f) << "the water stopped the fall";
    // Afloat: weight 1 x area x g against 1.75 x submerged area x g, so 4/7 of it under.
    EXPECT_NEAR(crate->GetPosition().y, 400.0f - 20.0f / 1.75f + 10.0f, 1.5f);
    // In metres a second: 0.05 is 3.2 pixels a second at 64 pixels to the metre.
    EXPECT_NEAR(BodyOf(crate)->GetLinearVelocity().y, 0.0f, 0.05f);
}

TEST_F(WaterAreaTest, PlayerAndOtherBodiesAreBuoyedByTheirOwnDensities)
{
    auto water = Water(FxTests::Box(0, 0, 2000, 404));
    auto crate = Crate({500, 300}, {{"isGravitated", "0"}});
    auto player = StartPlayer({700, 300});
    RunFrame(); // forces from the post-step of the sub-step that found them in the water
    // Gravity of 500 pixels a second squared, turned into 7.81 metres. A 20 by 20 crate covers
    // 0.3125 x 0.3125 = 0.0977 square metres, so its buoyancy is about 1.75 x 0.0977 x 7.81 =
    // 1.34.
    float const g = 500.0f / 64.0f;
    for (auto const& [actor, density] : {std::pair{crate, 1.75f}, std::pair{player, 15.0f}}) {
        b2Body const& body = *BodyOf(actor);
        // Both bodies are about 100 pixels below the surface, so the area is that of the whole
        // body and the frame's small movement does not change it.
        float const area = SubmergedArea(body, 400.0f);
        ASSERT_GT(area, 0.0f);
        // Buoyancy, plus the drag against any sinking.
        EXPECT_GE(PhysicsOf(actor).GetAppliedForce().y, 0.999f * density * area * g) << density;
        EXPECT_LE(PhysicsOf(actor).GetAppliedForce().y, 1.1f * density * area * g) << density;
    }
}

TEST_F(WaterAreaTest, HeroDroppedInTheWaterFloatsBackToTheSurface)
{
    auto water = Water(FxTests::Box(0, 0, 2000, 404));
    auto player = StartPlayer({500, 480});
    // Tracked on every frame, because the final position cannot tell how deep the hero sank first.
    float deepest = 1e9f;
    for (int frame = 0; frame < 240; ++frame) {
        RunFrame();
        deepest = std::min(deepest, player->GetPosition().y);
    }
    EXPECT_TRUE(WaterOf(water)->Contains(PhysicsOf(player).GetId()));
    EXPECT_GT(deepest, 330.0f) << "its own density (15) and drag (20) catch it quickly";
    EXPECT_NEAR(player->GetPosition().y, 400.0f, 12.0f) << "afloat at the surface";
}

TEST_F(WaterAreaTest, SplashesGrowWithTheSpeedOfTheCrossing)
{
    auto effect = StartEffect();
    struct Case {
        float speed;
        int particles;
    };
    // Below 100 pixels a second there is no splash. From 100 to 600 the count rises evenly from 10
    // to 40, so 350 gives 10 + 30 x 250 / 500 = 25, and faster crossings stay at 40.
    Case const cases[] = {{90, 0}, {100, 10}, {350, 25}, {600, 40}, {900, 40}};
    float x = 100.0f;
    for (Case const& c : cases) {
        // Each row gets its own pool, 100 wide and 200 from the last, so that a crate touches no
        // water but its own.
        Water(FxTests::Box(x - 50, 0, x + 50, 404), {{"splashClass", std::to_string(EffectClass)}});
        RunFrame(); // the first sub-step after start makes no splash
        // Splashes of earlier rows may still be alive, so the row is judged by the increase.
        int const before = LiveParticles(*effect);
        // The bottom starts 5 pixels above the surface. Without gravity the crate keeps its set
        // speed until it touches the water, and even the slowest, at 90 pixels a second, covers 6
        // pixels in the four frames.
        auto crate = Crate({x, 415}, {{"isGravitated", "0"}});
        BodyOf(crate)->SetLinearVelocity(b2Vec2(0.0f, -c.speed * MetresPerPixel));
        for (int frame = 0; frame < 4; ++frame) {
            RunFrame();
        }
        EXPECT_EQ(LiveParticles(*effect) - before, c.particles) << c.speed;
        if (c.particles > 0) {
            EXPECT_NEAR(effect->GetPosition().x, x, 0.01f);
            EXPECT_NEAR(effect->GetPosition().y, 400.0f, 0.01f) << "at the surface";
        }
        x += 200.0f;
    }
}

TEST_F(WaterAreaTest, LeavingFastSplashesButBodiesInTheWaterAtStartDoNot)
{
    auto effect = StartEffect();
    // Placed before the water is made and wholly below its surface (y 370 to 390), so the area
    // finds the crate inside when it starts.
    auto crate = Crate({500, 380}, {{"isGravitated", "0"}});
    BodyOf(crate)->SetLinearVelocity(b2Vec2(0.0f, 400.0f * MetresPerPixel));
    Water(FxTests::Box(0, 0, 2000, 404), {{"splashClass", std::to_string(EffectClass)}});
    RunFrame();
    EXPECT_EQ(LiveParticles(*effect), 0) << "in the water from the start";
    // The crate has to rise 30 pixels to clear the surface. At 400 pixels a second that takes
    // 0.075 seconds, which leaves room for the water's drag.
    RunSeconds(0.2f);
    EXPECT_GT(LiveParticles(*effect), 0) << "it left the surface fast";
}

TEST_F(WaterAreaTest, BodyStaysInTheWaterUntilItsLastFixtureLeaves)
{
    auto water = Water(FxTests::Box(0, 0, 2000, 404));
    // A bare physics object without an actor lets the test choose the fixtures and end the body's
    // life itself.
    auto body = std::make_unique<App::PhysicsObject>(Level().GenerateId());
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 0.0f;
    def.position = MetresPerPixel * b2Vec2(500, 380);
    b2Body* b = World().CreateBody(body.get(), def);
    b2PolygonShape piece;
    // SetAsBox takes half extents in metres, so each piece is 12.8 pixels square. With the body at
    // y 380 the lower piece is under water and the upper one, at 508, is above it.
    piece.SetAsBox(0.1f, 0.1f, b2Vec2(0.0f, 0.0f), 0.0f);
    b->CreateFixture(&piece, 1.0f);
    piece.SetAsBox(0.1f, 0.1f, b2Vec2(0.0f, 2.0f), 0.0f); // 128 pixels above the first
    b->CreateFixture(&piece, 1.0f);
    RunFrame();
    // Kept by value, since the water is still asked about this id after the body is gone.
    std::uint64_t const id = body->GetId();
    ASSERT_TRUE(WaterOf(water)->Contains(id));

    b->SetTransform(MetresPerPixel * b2Vec2(500, 300), 0.0f); // both fixtures under water
    RunFrame();
    b->SetTransform(MetresPerPixel * b2Vec2(500, 380), 0.0f); // the upper one leaves again
    RunFrame();
    EXPECT_TRUE(WaterOf(water)->Contains(id)) << "one fixture is still in";
    EXPECT_GT(body->GetAppliedForce().y, 0.0f) << "and is buoyed";

    body.reset(); // destroyed while in the water
    EXPECT_NO_THROW(RunFrame());
    EXPECT_FALSE(WaterOf(water)->Contains(id));
    EXPECT_EQ(WaterOf(water)->GetBodyCount(), 0u);
}

TEST_F(WaterAreaTest, SleepingBodiesGetNoForceAndGravityScaleDoesNotMatter)
{
    Water(FxTests::Box(0, 0, 2000, 404));
    auto weightless = Crate({300, 300}, {{"isGravitated", "0"}});
    auto sleeping = Crate({600, 300});
    RunFrame();
    // Put to sleep only after a frame in the water, so that the next frame shows how a sleeping
    // body already inside is treated.
    BodyOf(sleeping)->SetAwake(false);
    RunFrame();
    EXPECT_EQ(PhysicsOf(sleeping).GetAppliedForce().y, 0.0f);
    EXPECT_GT(PhysicsOf(weightless).GetAppliedForce().y, 0.0f);
    RunSeconds(0.5f);
    EXPECT_GT(weightless->GetPosition().y, 300.0f) << "pushed up by the full buoyancy";
}

TEST_F(WaterAreaTest, SnapshotWithABodyInTheWaterRepeatsTheSameFloating)
{
    auto effect = StartEffect();
    auto water = Water(FxTests::Box(0, 0, 2000, 404), {{"splashClass", std::to_string(EffectClass)}});
    auto crate = Crate({500, 470}, {{"density", "1"}});
    RunSeconds(0.5f);
    ASSERT_TRUE(WaterOf(water)->Contains(PhysicsOf(crate).GetId()));
    Level().TakeSnapshot();
    // Counted at the snapshot, after the crate's fall into the water, so that a splash made by the
    // restore would show as a difference.
    int const particles = LiveParticles(*effect);
    RunSeconds(0.5f);
    // Where the undisturbed run ends. The run after the restore is just as long and has to end
    // within a pixel of it.
    b2Vec2 const later = crate->GetPosition();
    crate->SetPosition({1500, 1000}); // out of the water before the restore
    // Lets a frame pass with the crate outside, so that its place in the water has to come back
    // through the restore.
    RunFrame();
    Level().RestoreSnapshot();
    RunSeconds(0.5f);
    EXPECT_TRUE(WaterOf(water)->Contains(PhysicsOf(crate).GetId()));
    EXPECT_NEAR(crate->GetPosition().y, later.y, 1.0f);
    EXPECT_NEAR(crate->GetPosition().x, later.x, 1.0f);
    EXPECT_EQ(LiveParticles(*effect), particles) << "the jump back into the water makes no splash";
}

} // namespace
