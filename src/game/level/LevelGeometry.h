#pragma once

#include "game/physics/OneWayEdge.h"
#include "game/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ZUtil {
class BinaryReader;
}

namespace App {

class LevelTask;

// A level's static collision geometry: one static body whose fixtures are the
// polylines of the level stream. A solid chain stops bodies from both sides;
// a one-way strip is a walkable top that bodies pass through from below. The
// geometry hands the contact events of each strip segment to its OneWayEdge.
class LevelGeometry : public PhysicsObject {
public:
    // One polyline of the block, its points already in physics units.
    struct Polyline {
        std::int32_t kind = 0;
        bool closed = false;
        std::vector<b2Vec2> points;
    };
    using Block = std::vector<Polyline>;

    // Reads the block at the reader's position. Throws
    // ZUtil::InvalidDataException for a block of another kind or a negative
    // point count, ZUtil::NotSupportedException for an unknown polyline kind
    // (after its points), and the reader's exceptions for a short stream.
    static Block Read(ZUtil::BinaryReader& reader);

    // Makes the body in the level's collision world, with a generated id, and
    // its fixtures. Chains too short to make a shape, and strip segments
    // without width (vertical or of no length), make nothing.
    LevelGeometry(LevelTask* level, Block const& block);
    ~LevelGeometry() override;

    // True for a fixture of one of this geometry's one-way strips.
    bool IsOneWayFixture(b2Fixture const* fixture) const;

protected:
    void OnBeginContact(bool side, b2Contact* contact) override;
    void OnEndContact(bool side, b2Contact* contact) override;
    void OnPreSolve(bool side, b2Contact* contact) override;

private:
    void AddChain(Polyline const& polyline);
    void AddStrip(Polyline const& polyline);
    OneWayEdge* FindEdge(bool side, b2Contact* contact) const;

    LevelTask* m_Level;
    std::map<b2Fixture const*, std::unique_ptr<OneWayEdge>> m_Edges;
};

} // namespace App
