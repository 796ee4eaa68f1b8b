#include "game/level/LevelGeometry.h"

#include "game/level/LevelGeometryFormat.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>

namespace App {

namespace Format = LevelGeometryFormat;

namespace {

// Points are read one by one: a damaged count cannot allocate ahead of the data.
constexpr std::size_t MaxReservedPoints = 4096;

// The category and mask every fixture of the level's geometry carries.
constexpr std::uint16_t GeometryCategory = 0x0002;
constexpr std::uint16_t GeometryMask = 0xFFFF;

b2FixtureDef GeometryFixture(b2Shape const* shape, float friction, std::uintptr_t tag)
{
    b2FixtureDef def;
    def.shape = shape;
    def.friction = friction;
    def.restitution = 0.0f;
    def.density = 0.0f;
    def.isSensor = false;
    def.filter.categoryBits = GeometryCategory;
    def.filter.maskBits = GeometryMask;
    def.filter.groupIndex = 0;
    def.userData.pointer = tag;
    return def;
}

// Box2D refuses chain vertices closer than its linear slop; whole-pixel data
// only meets that with repeated points, which add nothing.
std::vector<b2Vec2> WithoutRepeats(std::vector<b2Vec2> const& points)
{
    std::vector<b2Vec2> kept;
    kept.reserve(points.size());
    for (b2Vec2 const& point : points) {
        if (kept.empty() || b2DistanceSquared(kept.back(), point) > b2_linearSlop * b2_linearSlop) {
            kept.push_back(point);
        }
    }
    return kept;
}

} // namespace

LevelGeometry::Block LevelGeometry::Read(ZUtil::BinaryReader& reader)
{
    reader.ReadTypeIdentifier(Format::TypeIdentifier, Format::WrongTypeMessage);
    Block block;
    std::int32_t const count = reader.ReadInt32();
    for (std::int32_t index = 0; index < count; ++index) {
        Polyline polyline;
        polyline.kind = reader.ReadInt32();
        polyline.closed = reader.ReadUInt32() != 0;
        std::int32_t const pointCount = reader.ReadInt32();
        if (pointCount < 0) {
            throw ZUtil::InvalidDataException(
                (boost::format("collision geometry: polyline %1% has a negative point count (%2%)") % index %
                 pointCount)
                    .str());
        }
        polyline.points.reserve(std::min<std::size_t>(static_cast<std::size_t>(pointCount), MaxReservedPoints));
        for (std::int32_t i = 0; i < pointCount; ++i) {
            float const x = static_cast<float>(reader.ReadInt32()) * Format::UnitsPerPixel;
            float const y = static_cast<float>(reader.ReadInt32()) * Format::UnitsPerPixel;
            polyline.points.emplace_back(x, y);
        }
        if (polyline.kind != Format::SolidChain && polyline.kind != Format::OneWayStrip) {
            throw ZUtil::NotSupportedException(
                (boost::format("collision geometry: polyline %1% has unknown kind %2%") % index % polyline.kind)
                    .str());
        }
        block.push_back(std::move(polyline));
    }
    return block;
}

LevelGeometry::LevelGeometry(LevelTask* level, Block const& block)
    : PhysicsObject(level->GenerateId()), m_Level(level)
{
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(0.0f, 0.0f);
    def.angle = 0.0f;
    level->GetCollisionWorld()->CreateBody(this, def);
    if (GetBody() == nullptr) {
        throw ZUtil::InvalidOperationException();
    }
    for (Polyline const& polyline : block) {
        if (polyline.kind == Format::SolidChain) {
            AddChain(polyline);
        } else {
            AddStrip(polyline);
        }
    }
}

LevelGeometry::~LevelGeometry() { m_Edges.clear(); }

// Box2D's chains collide on one side only, so each chain is laid twice, once
// each way round: whichever side a body comes from, one of the two faces it.
void LevelGeometry::AddChain(Polyline const& polyline)
{
    std::vector<b2Vec2> points = WithoutRepeats(polyline.points);
    if (polyline.closed) {
        // A loop closes by itself; a stored copy of the first corner is dropped,
        // any other last point is a corner of its own.
        if (points.size() > 1 && b2DistanceSquared(points.front(), points.back()) <= b2_linearSlop * b2_linearSlop) {
            points.pop_back();
        }
        if (points.size() < 3) {
            return;
        }
    } else if (points.size() < 2) {
        return;
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::reverse(points.begin(), points.end());
        }
        auto const count = static_cast<int32>(points.size());
        b2ChainShape chain;
        if (polyline.closed) {
            chain.CreateLoop(points.data(), count);
        } else {
            // Ghost vertices continue the end segments straight on, so a body
            // sliding off an end does not catch on it.
            b2Vec2 const before = points[0] + (points[0] - points[1]);
            b2Vec2 const after = points[count - 1] + (points[count - 1] - points[count - 2]);
            chain.CreateChain(points.data(), count, before, after);
        }
        b2FixtureDef const fixture = GeometryFixture(&chain, 0.2f, Format::SolidChainTag);
        GetBody()->CreateFixture(&fixture);
    }
}

namespace {

// Far beyond any level (6.4 million pixels); past it float spacing swallows
// the strip's thickness and Box2D's own area sums cancel out.
constexpr float MaxStripCoordinate = 1.0e5f;

// The quad's area as Box2D computes it (a fan from the first corner), with a
// margin far above the epsilon below which Box2D refuses the shape.
bool EnclosesArea(b2Vec2 const (&corners)[4])
{
    for (b2Vec2 const& corner : corners) {
        if (!(std::fabs(corner.x) <= MaxStripCoordinate && std::fabs(corner.y) <= MaxStripCoordinate)) {
            return false;
        }
    }
    float area = 0.0f;
    for (int i = 1; i + 1 < 4; ++i) {
        area += 0.5f * b2Cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
    }
    return std::fabs(area) > b2_linearSlop * b2_linearSlop;
}

} // namespace

void LevelGeometry::AddStrip(Polyline const& polyline)
{
    std::vector<b2Vec2> const& points = polyline.points;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        b2Vec2 const a = points[i];
        b2Vec2 const b = points[i + 1];
        // Without width the four corners enclose nothing, and Box2D would
        // make a stand-in box where no strip is.
        if (std::fabs(b.x - a.x) < b2_linearSlop) {
            continue;
        }
        b2Vec2 const corners[4] = {b, a, b2Vec2(a.x, a.y - Format::StripThickness),
                                   b2Vec2(b.x, b.y - Format::StripThickness)};
        // Far from the origin, float spacing can swallow the thickness, and
        // Box2D aborts on a polygon of (almost) no area: such a segment is left out.
        if (!EnclosesArea(corners)) {
            continue;
        }
        b2PolygonShape shape;
        shape.Set(corners, 4);
        b2FixtureDef const def = GeometryFixture(&shape, 1.0f, Format::OneWayStripTag);
        b2Fixture* fixture = GetBody()->CreateFixture(&def);
        auto edge = std::make_unique<OneWayEdge>();
        edge->SetEdge(fixture, a, b);
        m_Edges.emplace(fixture, std::move(edge));
    }
}

bool LevelGeometry::IsOneWayFixture(b2Fixture const* fixture) const
{
    return fixture != nullptr && m_Edges.count(fixture) != 0;
}

OneWayEdge* LevelGeometry::FindEdge(bool side, b2Contact* contact) const
{
    b2Fixture const* own = side ? contact->GetFixtureA() : contact->GetFixtureB();
    auto const found = m_Edges.find(own);
    return found == m_Edges.end() ? nullptr : found->second.get();
}

void LevelGeometry::OnBeginContact(bool side, b2Contact* contact)
{
    if (OneWayEdge* edge = FindEdge(side, contact)) {
        edge->BeginContact(side, contact);
    }
}

void LevelGeometry::OnEndContact(bool side, b2Contact* contact)
{
    if (OneWayEdge* edge = FindEdge(side, contact)) {
        edge->EndContact(side, contact);
    }
}

void LevelGeometry::OnPreSolve(bool side, b2Contact* contact)
{
    if (OneWayEdge* edge = FindEdge(side, contact)) {
        edge->PreSolve(side, contact);
    }
}

} // namespace App
