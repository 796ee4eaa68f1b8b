/*
 * Checks the two contact helpers that a physics object feeds from its own hooks: an edge that
 * stops bodies arriving from above and lets others through, and a counter of the solid fixtures
 * touching a watched one. Platform and Watched are small static owners that forward their contact
 * hooks to the helper, which does nothing by itself without that forwarding. The helper has to be
 * given its fixture before the first step. The results are then read from how a crate moves and
 * from the counter.
 */
#include "PhysicsFixtures.h"

#include "game/physics/ContactCounter.h"
#include "game/physics/OneWayEdge.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>

using App::CollisionWorld;
using App::ContactCounter;
using App::OneWayEdge;
using App::PhysicsObject;
using PhysicsTest::AddBox;
using PhysicsTest::Frame;

namespace {

// The points a and b go in; the other four vectors are the expected results.
struct EdgeCase {
    b2Vec2 a, b;
    b2Vec2 start, end, direction, normal;
};

TEST(OneWayEdge, SetEdgeOrdersItsEndsByXAndFacesTheLeftToRightNormal)
{
    // The x and y part of a unit vector at 45 degrees.
    float const r = 1.0f / std::sqrt(2.0f);
    // The normal is the direction turned a quarter turn anticlockwise: (1, 0) gives (0, 1), and
    // (r, r) gives (-r, r). The first two rows are one edge given both ways round. In the last row
    // both ends coincide, and direction and normal must be zero rather than the result of dividing
    // by a zero length.
    EdgeCase const cases[] = {
        {{2, 0}, {0, 0}, {0, 0}, {2, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {2, 0}, {0, 0}, {2, 0}, {1, 0}, {0, 1}},
        {{1, 1}, {0, 0}, {0, 0}, {1, 1}, {r, r}, {-r, r}},
        {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {0, 0}},
    };
    for (EdgeCase const& c : cases) {
        OneWayEdge edge;
        edge.SetEdge(nullptr, c.a, c.b);
        EXPECT_EQ(edge.GetStart().x, c.start.x);
        EXPECT_EQ(edge.GetStart().y, c.start.y);
        EXPECT_EQ(edge.GetEnd().x, c.end.x);
        EXPECT_EQ(edge.GetEnd().y, c.end.y);
        EXPECT_FLOAT_EQ(edge.GetDirection().x, c.direction.x);
        EXPECT_FLOAT_EQ(edge.GetDirection().y, c.direction.y);
        EXPECT_FLOAT_EQ(edge.GetNormal().x, c.normal.x);
        EXPECT_FLOAT_EQ(edge.GetNormal().y, c.normal.y);
    }
}

// A static platform: one two-sided edge from (-2, 0) to (2, 0) made one-way.
class Platform : public PhysicsObject {
public:
    explicit Platform(CollisionWorld& world) : PhysicsObject(1)
    {
        // A default definition is a static body at the origin, so the edge's local coordinates are
        // also its world coordinates.
        b2BodyDef def;
        b2Body* body = world.CreateBody(this, def);
        b2EdgeShape shape;
        // Box2D itself collides with a two-sided edge from either side, so any one-way behaviour
        // comes from the helper. The ends are given right to left, which must still produce an
        // upward normal.
        shape.SetTwoSided(b2Vec2(2, 0), b2Vec2(-2, 0));
        edge.SetEdge(body->CreateFixture(&shape, 0.0f), b2Vec2(2, 0), b2Vec2(-2, 0));
    }

    OneWayEdge edge;

protected:
    void OnBeginContact(bool side, b2Contact* contact) override { edge.BeginContact(side, contact); }
    void OnEndContact(bool side, b2Contact* contact) override { edge.EndContact(side, contact); }
    void OnPreSolve(bool side, b2Contact* contact) override { edge.PreSolve(side, contact); }
};

class OneWayEdgeWorld : public ::testing::Test {
protected:
    // A crate of half size 0.25 m; its lowest resting height on the edge is
    // about 0.25 m (plus Box2D's skin).
    b2Body* AddCrate(b2Vec2 position, b2Vec2 velocity)
    {
        b2Body* body = AddBox(world, &crate, position, b2Vec2(0.25f, 0.25f));
        body->SetLinearVelocity(velocity);
        return body;
    }

    // Steps a frame at a time, noting the crate's highest and lowest heights.
    void Run(b2Body* body, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            world.Step(Frame(1));
            highest = std::max(highest, body->GetPosition().y);
            lowest = std::min(lowest, body->GetPosition().y);
        }
    }

    // Must come before the platform and the crate: the platform's constructor uses it, and members
    // are destroyed in reverse order, so the objects go before their world.
    CollisionWorld world{nullptr};
    Platform platform{world};
    PhysicsObject crate{2};
    // Starting values beyond any height reached here, so the first frame replaces both.
    float highest = -1000.0f;
    float lowest = 1000.0f;
};

TEST_F(OneWayEdgeWorld, BodyFallingFromAboveLandsOnTheEdge)
{
    b2Body* body = AddCrate(b2Vec2(0, 2), b2Vec2(0, 0));
    Run(body, 180);
    EXPECT_NEAR(body->GetPosition().y, 0.25f, 0.02f);
    // The lowest height over the whole run, so a crate that sank into the edge on impact and was
    // pushed back out would fail here.
    EXPECT_GT(lowest, 0.2f);
}

TEST_F(OneWayEdgeWorld, BodyFromBelowPassesThroughAndThenLandsOnTop)
{
    // At 7 m/s against 7.8125 m/s² the crate rises 49 / 15.625, about 3.1 m, and peaks near y =
    // 2.1. Any loss of speed at the edge would lower that, hence the check for more than 1.5.
    b2Body* body = AddCrate(b2Vec2(0, -1), b2Vec2(0, 7));
    Run(body, 300);
    EXPECT_GT(highest, 1.5f);
    EXPECT_NEAR(body->GetPosition().y, 0.25f, 0.02f);
}

TEST_F(OneWayEdgeWorld, BodyMovingSidewaysIntoTheEdgesEndPassesWithoutAPush)
{
    // The crate is centred on the edge's own height, half above and half below, and crosses from
    // one end to the other.
    b2Body* body = AddCrate(b2Vec2(-3, 0), b2Vec2(5, 0));
    // Without gravity the path is a straight line, so any change in height or speed must come from
    // the edge.
    body->SetGravityScale(0.0f);
    Run(body, 90);
    EXPECT_GT(body->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 5.0f);
}

// A static ground whose one fixture is watched by a counter.
class Watched : public PhysicsObject {
public:
    explicit Watched(CollisionWorld& world) : PhysicsObject(1)
    {
        b2Body* body = AddBox(world, this, b2Vec2(0, 0), b2Vec2(2, 0.5f), b2_staticBody);
        counter.SetFixture(body->GetFixtureList());
    }

    ContactCounter counter;

protected:
    void OnBeginContact(bool side, b2Contact* contact) override { counter.BeginContact(side, contact); }
    void OnEndContact(bool side, b2Contact* contact) override { counter.EndContact(side, contact); }
    void OnPreSolve(bool side, b2Contact* contact) override { counter.PreSolve(side, contact); }
};

TEST(ContactCounter, CountsSolidFixturesTouchingWithoutPushingThemAndIgnoresSensors)
{
    CollisionWorld world(nullptr);
    Watched ground(world);
    PhysicsObject crate(2);
    // The crate's bottom is at 0.6 - 0.25 = 0.35, below the ground's top at 0.5, so it touches in
    // the first step.
    b2Body* crateBody = AddBox(world, &crate, b2Vec2(-1, 0.6f), b2Vec2(0.25f, 0.25f));
    PhysicsObject detector(3);
    b2Body* detectorBody = AddBox(world, &detector, b2Vec2(1, 0), b2Vec2(0.25f, 0.25f));
    detectorBody->GetFixtureList()->SetSensor(true);
    // Keeps the sensor inside the ground for the whole run, since nothing would hold it up.
    detectorBody->SetGravityScale(0.0f);

    world.Step(Frame(1));
    EXPECT_EQ(ground.counter.GetCount(), 1u);
    EXPECT_TRUE(ground.counter.IsTouching(crateBody->GetFixtureList()));
    EXPECT_FALSE(ground.counter.IsTouching(detectorBody->GetFixtureList()));

    for (int i = 0; i < 120; ++i) {
        world.Step(Frame(1));
    }
    // Forwarding PreSolve to the counter is what lets the crate fall through; its count returns to
    // zero once it has left.
    EXPECT_LT(crateBody->GetPosition().y, -1.0f) << "the watched fixture does not hold the crate up";
    EXPECT_EQ(ground.counter.GetCount(), 0u);

    // The sensor's end-contact was never counted and changes nothing.
    detectorBody->SetEnabled(false);
    EXPECT_EQ(ground.counter.GetCount(), 0u);
}

TEST(ContactCounter, SecondSetFixtureThrowsAndKeepsTheFirst)
{
    CollisionWorld world(nullptr);
    PhysicsObject object(1);
    b2Body* body = AddBox(world, &object, b2Vec2(0, 0), b2Vec2(1, 1));
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    b2Fixture* second = body->CreateFixture(&shape, 1.0f);
    // Box2D puts a new fixture at the head of the body's list, so the box made by AddBox is the
    // next one along.
    b2Fixture* first = second->GetNext();

    ContactCounter counter;
    counter.SetFixture(first);
    EXPECT_THROW(counter.SetFixture(second), ZUtil::InvalidOperationException);
    EXPECT_EQ(counter.GetFixture(), first);
}

} // namespace
