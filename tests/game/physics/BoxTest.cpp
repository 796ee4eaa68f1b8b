/*
 * Checks a rectangular trigger area: its geometry, its sensor body in the collision world, and how
 * both follow moving, pausing and restoring. Boxes are spawned from corner coordinates and get
 * their body only when the level starts its pending objects, so most tests start them first. Level
 * coordinates are 64 times the physics coordinates, and the expected body values follow from that
 * ratio.
 */
#include "PhysicsFixtures.h"

#include "game/level/LevelTask.h"
#include "game/objects/Box.h"
#include "game/physics/CollisionFilter.h"
#include "util/Exceptions.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using App::Box;
using App::CollisionWorld;
using PhysicsTest::EventLog;
using PhysicsTest::Frame;
using PhysicsTest::RecordingListener;

namespace {

class BoxTest : public ::testing::Test {
protected:
    // The record holds corners, from which the box derives centre and half size. The angle is in
    // degrees: 90 swaps width and height in the bounds test.
    std::shared_ptr<Box> SpawnBox(float left, float bottom, float right, float top, float angle = 0.0f)
    {
        AssetWriter::ObjectRecord record;
        record.type = App::ObjectType::Box;
        record.bounds[0] = left;
        record.bounds[1] = bottom;
        record.bounds[2] = right;
        record.bounds[3] = top;
        record.angle = angle;
        return fixture.Spawn<Box>(record);
    }

    std::shared_ptr<Box> StartedBox(float left, float bottom, float right, float top)
    {
        auto box = SpawnBox(left, bottom, right, top);
        fixture.Level().StartPendingObjects();
        return box;
    }

    CollisionWorld& World() { return *fixture.Level().GetCollisionWorld(); }

    TestSupport::LevelFixture fixture;
};

TEST_F(BoxTest, RecordGivesCentreHalfSizeBoundsAndAKinematicSensorBodyOverTheArea)
{
    auto box = SpawnBox(10, 20, 50, 40);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetBody(), nullptr);
    fixture.Level().StartPendingObjects();

    // The centre is the middle of the corners, (10 + 50) / 2 = 30, and the half size is (50 - 10)
    // / 2 = 20 by 10.
    EXPECT_EQ(box->GetPosition(), b2Vec2(30, 30));
    EXPECT_EQ(box->GetHalfSize(), b2Vec2(20, 10));
    b2AABB const bounds = box->GetAABB();
    EXPECT_EQ(bounds.lowerBound, b2Vec2(10, 20));
    EXPECT_EQ(bounds.upperBound, b2Vec2(50, 40));

    b2Body* body = box->GetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(CollisionWorld::GetPhysicsObject(body), static_cast<App::PhysicsObject*>(box.get()));
    EXPECT_EQ(body->GetType(), b2_kinematicBody);
    // 30 / 64 = 0.46875, and the half sizes below become 20 / 64 = 0.3125 and 10 / 64 = 0.15625.
    // These fractions are exact in binary, so plain equality works.
    EXPECT_EQ(body->GetPosition(), b2Vec2(0.46875f, 0.46875f));
    b2Fixture const* sensor = body->GetFixtureList();
    ASSERT_NE(sensor, nullptr);
    EXPECT_TRUE(sensor->IsSensor());
    EXPECT_EQ(sensor->GetFilterData().categoryBits, App::CollisionCategory::Ordinary);
    EXPECT_EQ(sensor->GetFilterData().maskBits, 0xFFFF);
    b2AABB const area = PhysicsTest::PolygonExtent(sensor);
    EXPECT_EQ(area.lowerBound, b2Vec2(-0.3125f, -0.15625f));
    EXPECT_EQ(area.upperBound, b2Vec2(0.3125f, 0.15625f));
}

TEST_F(BoxTest, BoundsRoundTheCentreAwayFromZeroAndCoverTheTurnedRectangle)
{
    struct Case {
        float angle;
        b2Vec2 position;
        b2Vec2 centre;
        b2Vec2 extents;
    };
    // A 20 by 10 half size turned by 45 degrees reaches (20 + 10) x cos 45 = 15 x sqrt 2, about
    // 21.2, along both axes.
    float const diagonal = 15.0f * std::sqrt(2.0f);
    Case const cases[] = {
        {0.0f, {10.5f, -10.5f}, {11, -11}, {20, 10}},
        {0.0f, {-0.4f, 0.4f}, {0, 0}, {20, 10}},
        {90.0f, {0, 0}, {0, 0}, {10, 20}},
        {45.0f, {0, 0}, {0, 0}, {diagonal, diagonal}},
    };
    for (Case const& c : cases) {
        auto box = SpawnBox(-20, -10, 20, 10, c.angle);
        // Replaces the spawn centre (0, 0). Only the bounds are rounded to whole units: 10.5 goes
        // to 11, -10.5 to -11, and 0.4 to 0.
        box->SetPosition(c.position);
        b2AABB const bounds = box->GetAABB();
        EXPECT_NEAR(bounds.lowerBound.x, c.centre.x - c.extents.x, 1e-4f) << c.angle;
        EXPECT_NEAR(bounds.lowerBound.y, c.centre.y - c.extents.y, 1e-4f) << c.angle;
        EXPECT_NEAR(bounds.upperBound.x, c.centre.x + c.extents.x, 1e-4f) << c.angle;
        EXPECT_NEAR(bounds.upperBound.y, c.centre.y + c.extents.y, 1e-4f) << c.angle;
    }
}

TEST_F(BoxTest, MovingTheBoxMovesItsBodyAtOnceAndRebuildsItsBounds)
{
    auto box = StartedBox(10, 20, 50, 40);
    // Asks for the bounds once before the move, so that a stored result that was not renewed would
    // show up below.
    box->GetAABB();
    box->SetPosition(b2Vec2(64, -64));
    // 64 level units are 1 physics unit, and no world step is needed for the body to follow.
    EXPECT_EQ(box->GetBody()->GetPosition(), b2Vec2(1, -1));
    EXPECT_EQ(box->GetAABB().lowerBound, b2Vec2(44, -74));
}

TEST_F(BoxTest, PausingDisablesTheBodySoListenersHearTheAreaEmpty)
{
    auto box = StartedBox(-32, -32, 32, 32);
    EventLog log;
    RecordingListener listener("area", &log);
    box->AddListener(&listener);
    App::PhysicsObject visitor(99);
    // Without gravity the visitor stays at the origin, inside an area that reaches 32 / 64 = 0.5
    // to each side.
    PhysicsTest::AddBox(World(), &visitor, b2Vec2(0, 0), b2Vec2(0.25f, 0.25f))->SetGravityScale(0.0f);
    World().Step(Frame(1));
    ASSERT_EQ(std::count_if(log.begin(), log.end(), [](auto const& e) { return e.starts_with("area.begin"); }), 1);
    log.clear();

    // Disabling a body in Box2D destroys its contacts at once, so the end event arrives without
    // another step.
    box->SetPaused(true);
    EXPECT_FALSE(box->GetBody()->IsEnabled());
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(!log.empty() && log[0].starts_with("area.end"));

    box->SetPaused(false);
    EXPECT_TRUE(box->GetBody()->IsEnabled());
}

TEST_F(BoxTest, SavingOrRestoringBeforeStartFails)
{
    auto box = SpawnBox(0, 0, 10, 10);
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    // The body does not exist until the level has started the box, and both directions refuse to
    // work without it.
    EXPECT_THROW(box->SaveState(scope), ZUtil::SerializationException);
    EXPECT_THROW(box->RestoreState(scope), ZUtil::SerializationException);
}

TEST_F(BoxTest, LevelSnapshotBringsBackTheBoxAndTheBodiesOfTheWorld)
{
    auto box = StartedBox(10, 20, 50, 40);
    App::PhysicsObject crate(99);
    // The crate is added straight to the world and is not a spawned level object, so its return to
    // (0, 5) at rest shows that the snapshot covers the world's bodies as well.
    b2Body* crateBody = PhysicsTest::AddBox(World(), &crate, b2Vec2(0, 5), b2Vec2(0.25f, 0.25f));
    fixture.Level().TakeSnapshot();

    box->SetPosition(b2Vec2(300, 300));
    box->SetPaused(true);
    // Lets the world run on after the snapshot, so the crate has moved away by the time of the
    // restore.
    World().Step(Frame(30));
    fixture.Level().RestoreSnapshot();

    EXPECT_EQ(box->GetPosition(), b2Vec2(30, 30));
    EXPECT_FALSE(box->IsPaused());
    EXPECT_TRUE(box->GetBody()->IsEnabled());
    EXPECT_EQ(box->GetBody()->GetPosition(), b2Vec2(0.46875f, 0.46875f));
    // The old upper corner shows that the bounds are also renewed after a restore.
    EXPECT_EQ(box->GetAABB().upperBound, b2Vec2(50, 40));
    EXPECT_EQ(crateBody->GetPosition(), b2Vec2(0, 5));
    EXPECT_EQ(crateBody->GetLinearVelocity(), b2Vec2(0, 0));
}

} // namespace
