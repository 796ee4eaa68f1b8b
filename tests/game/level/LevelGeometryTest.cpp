/*
 * Checks how blocks of polylines turn into Box2D fixtures. Each test describes polylines in a
 * record, which is written to bytes and read back, so writer and reader are exercised together.
 * Some tests then step the physics world and look where crates end up, others inspect the fixtures
 * directly, and one feeds in contradictory records and compares the error text. Records are in
 * pixels while Box2D works in metres, 64 pixels to one, so crates convert positions on the way in
 * and out.
 */
#include "game/level/LevelGeometry.h"
#include "game/level/LevelGeometryFormat.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include "assetwriter/LevelGeometryWriter.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"
#include "util/TimeStep.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using AssetWriter::GeometryPolyline;
using AssetWriter::GeometryRecord;
using Kind = App::LevelGeometryFormat::Kind;

constexpr float Frame = 1.0f / 60.0f;

App::LevelGeometry::Block ReadBlock(GeometryRecord const& record)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevelGeometry(stream, record);
    auto const& bytes = stream.GetBytes();
    // Building the string from a range keeps the zero bytes of the block. The reader owns the
    // stream, and an exception thrown while reading passes straight through to the caller.
    ZUtil::BinaryReader reader(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
    return App::LevelGeometry::Read(reader);
}

// A 16 by 16 pixel box body in the level's world, moving at `velocity`
// pixels per second, pulled by the world's gravity or not.
class Crate : public App::PhysicsObject {
public:
    Crate(App::LevelTask& level, b2Vec2 pixels, b2Vec2 velocity, bool gravity) : PhysicsObject(level.GenerateId())
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = App::CollisionWorld::MetresPerPixel * pixels;
        def.linearVelocity = App::CollisionWorld::MetresPerPixel * velocity;
        // Without gravity a crate keeps its starting velocity until something stops it.
        def.gravityScale = gravity ? 1.0f : 0.0f;
        // An upright box has its edges 8 pixels from its centre, which the limits in the tests
        // count on.
        def.fixedRotation = true;
        level.GetCollisionWorld()->CreateBody(this, def);
        b2PolygonShape shape;
        // SetAsBox takes half the width and half the height, so 8 gives a box of 16.
        shape.SetAsBox(8 * App::CollisionWorld::MetresPerPixel, 8 * App::CollisionWorld::MetresPerPixel);
        GetBody()->CreateFixture(&shape, 1.0f);
    }

    b2Vec2 Pixels() const { return App::CollisionWorld::PixelsPerMetre * GetBody()->GetPosition(); }
};

class LevelGeometryTest : public ::testing::Test {
protected:
    App::LevelTask& Level() { return m_Fixture.Level(); }

    std::shared_ptr<App::LevelGeometry> Make(std::vector<GeometryPolyline> const& polylines)
    {
        return std::make_shared<App::LevelGeometry>(&Level(), ReadBlock(GeometryRecord{polylines, {}}));
    }

    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Two steps of 1/120 s make one frame, so Run(60) covers one second. Only the
            // collision world advances, not the rest of the level.
            Level().GetCollisionWorld()->Step(ZUtil::TimeStep(2, Frame, Frame / 2));
        }
    }

    static std::vector<b2Fixture*> Fixtures(App::LevelGeometry const& geometry)
    {
        std::vector<b2Fixture*> fixtures;
        for (b2Fixture* f = geometry.GetBody()->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            // Inserting at the front restores the order of creation, so the tests can index
            // fixtures by the order of their polylines.
            fixtures.insert(fixtures.begin(), f); // Box2D lists the newest first
        }
        return fixtures;
    }

    TestSupport::LevelFixture m_Fixture;
};

} // namespace

// Box2D's chains collide on one side only; the geometry's chains must stop
// bodies whichever side they come from.
TEST_F(LevelGeometryTest, ASolidChainStopsBodiesFromAboveBelowAndBothSides)
{
    auto floor = Make({{Kind::SolidChain, 0, {{-256, 0}, {256, 0}}, {}}});
    auto wall = Make({{Kind::SolidChain, 0, {{1000, -256}, {1000, 256}}, {}}});
    Crate fallsOnto(Level(), {0, 64}, {0, 0}, true);
    // At 600 pixels per second this crate would reach about y 536 within the second if nothing
    // stopped it, so a missed collision is far outside the limit.
    Crate risesInto(Level(), {0, -64}, {0, 600}, false);
    Crate fromLeft(Level(), {936, 0}, {600, 0}, false);
    Crate fromRight(Level(), {1064, 0}, {-600, 0}, false);
    Run(60);
    // A crate resting on the line at y 0 has its centre half its height above it, at 8.
    EXPECT_NEAR(fallsOnto.Pixels().y, 8.0f, 1.0f);
    EXPECT_LT(risesInto.Pixels().y, -7.0f);
    // Stopped at the wall at 1000, the centre stays near 992; the limit allows one pixel more.
    EXPECT_LT(fromLeft.Pixels().x, 993.0f);
    EXPECT_GT(fromRight.Pixels().x, 1007.0f);
}

TEST_F(LevelGeometryTest, AOneWayStripHoldsBodiesFromAboveAndLetsBodiesFromBelowThrough)
{
    auto geometry = Make({{Kind::OneWayStrip, 0, {{-256, 0}, {256, 0}}, {}}});
    Crate lands(Level(), {-100, 64}, {0, 0}, true);
    Crate passes(Level(), {100, -64}, {0, 600}, false);
    Run(60);
    EXPECT_NEAR(lands.Pixels().y, 8.0f, 1.0f);
    // Unhindered, it travels from -64 to about 536, so passing 64 shows that the strip did not
    // hold it.
    EXPECT_GT(passes.Pixels().y, 64.0f);
}

TEST_F(LevelGeometryTest, ClosedChainsKeepTheirLastCornerAndDropOnlyARepeatedFirstPoint)
{
    std::vector<std::array<std::int32_t, 2>> const square = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    auto repeated = square;
    repeated.push_back({0, 0});
    // The second field closes the chain when it is 1. A closed chain drops the repeated first
    // point, which would leave an edge of no length; the open one keeps all five points and so has
    // four edges as well.
    auto geometry = Make({{Kind::SolidChain, 1, square, {}},
                          {Kind::SolidChain, 1, repeated, {}},
                          {Kind::SolidChain, 0, repeated, {}}});
    auto fixtures = Fixtures(*geometry);
    ASSERT_EQ(fixtures.size(), 6u); // each chain both ways round
    // Each chain makes two neighbouring fixtures, so 0, 2 and 4 are the first of each pair.
    EXPECT_EQ(fixtures[0]->GetShape()->GetChildCount(), 4) << "a loop of four corners has four edges";
    EXPECT_EQ(fixtures[2]->GetShape()->GetChildCount(), 4);
    EXPECT_EQ(fixtures[4]->GetShape()->GetChildCount(), 4) << "an open chain of five points";
    for (b2Fixture* f : fixtures) {
        EXPECT_FALSE(geometry->IsOneWayFixture(f));
        EXPECT_EQ(f->GetUserData().pointer, App::LevelGeometryFormat::SolidChainTag);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.2f);
        EXPECT_EQ(f->GetFilterData().categoryBits, 0x0002);
    }
    auto const* chain = static_cast<b2ChainShape const*>(fixtures[0]->GetShape());
    EXPECT_EQ(chain->m_vertices[2], b2Vec2(1.0f, 1.0f)) << "pixels scale by 1/64";
}

TEST_F(LevelGeometryTest, StripSegmentsWithoutWidthAndChainsTooShortForAShapeMakeNothing)
{
    // The strip's closing flag adds no segment: one from 64, -128 back to 0, 0 would have width
    // and make a second fixture, but just one is expected.
    auto geometry = Make({
        {Kind::OneWayStrip, 1, {{0, 0}, {0, 64}, {0, 64}, {64, -128}}, {}}, // vertical, zero length, then a real one
        {Kind::OneWayStrip, 0, {{5, 5}}, {}},                                // one point: read, nothing made
        {Kind::SolidChain, 0, {{5, 5}, {5, 5}}, {}},                         // one distinct point
        {Kind::SolidChain, 1, {{0, 0}, {64, 0}, {0, 0}}, {}},                // two corners cannot close
    });
    auto fixtures = Fixtures(*geometry);
    ASSERT_EQ(fixtures.size(), 1u);
    EXPECT_TRUE(geometry->IsOneWayFixture(fixtures[0]));
    EXPECT_EQ(fixtures[0]->GetUserData().pointer, App::LevelGeometryFormat::OneWayStripTag);
    EXPECT_FLOAT_EQ(fixtures[0]->GetFriction(), 1.0f);
    b2AABB box;
    fixtures[0]->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2_zero, b2Rot(0.0f)), 0);
    // The low end at -128 pixels is -2 metres, and 8 pixels are 0.125, which gives -2.125. The
    // tolerance leaves room for the thin skin Box2D adds around shapes.
    EXPECT_NEAR(box.lowerBound.y, -2.125f, 0.02f) << "8 pixels below the segment's low end";
    EXPECT_NEAR(box.upperBound.x, 1.0f, 0.02f);
    EXPECT_FALSE(geometry->IsOneWayFixture(nullptr));
}

TEST_F(LevelGeometryTest, DamagedBlocksAreRefusedWithAMessageThatSaysWhat)
{
    struct Case {
        char const* name;
        GeometryRecord record;
        char const* message;
    };
    // The last field of a polyline replaces its point count and the last field of the record
    // replaces the polyline count, so a record can promise more than it holds: the final case
    // announces five polylines and writes none.
    std::vector<Case> const cases = {
        {"negative point count", {{{Kind::SolidChain, 0, {}, -1}}, {}}, "negative point count (-1)"},
        {"unknown kind", {{{3, 0, {{0, 0}, {1, 1}}, {}}}, {}}, "unknown kind 3"},
        {"huge point count", {{{Kind::SolidChain, 0, {{0, 0}}, 0x7FFFFFFF}}, {}}, "UnexpectedEndOfFileException"},
        {"polylines missing", {{}, 5}, "UnexpectedEndOfFileException"},
    };
    for (Case const& c : cases) {
        try {
            ReadBlock(c.record);
            ADD_FAILURE() << c.name << ": read";
        } catch (std::exception const& e) {
            // Looks for a part of the message only, so any text around it does not matter.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    EXPECT_TRUE(ReadBlock(GeometryRecord{{}, -1}).empty()) << "a count below 1 means none";
}
