#pragma once

#include "game/physics/CollisionWorld.h"
#include "game/physics/PhysicsObject.h"
#include "game/physics/PhysicsObjectEventListener.h"
#include "util/TimeStep.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace PhysicsTest {

// A shared, ordered record of who heard what.
using EventLog = std::vector<std::string>;

inline std::string SideName(bool side) { return side ? "A" : "B"; }

// A physics object that writes each of its own hooks to a log as
// "<name>.<event>" (contact events add ":A" or ":B" for the side flag).
class RecordingObject : public App::PhysicsObject {
public:
    RecordingObject(std::uint64_t id, std::string name, EventLog* log)
        : App::PhysicsObject(id), m_Name(std::move(name)), m_Log(log) {}

protected:
    void OnPreStep(ZUtil::TimeStep const&) override { Write("pre"); }
    void OnPostStep(ZUtil::TimeStep const&) override { Write("post"); }
    void OnBeginContact(bool side, b2Contact*) override { Write("begin:" + SideName(side)); }
    void OnEndContact(bool side, b2Contact*) override { Write("end:" + SideName(side)); }
    void OnPreSolve(bool side, b2Contact*) override { Write("presolve:" + SideName(side)); }
    void OnPostSolve(bool side, b2Contact*) override { Write("postsolve:" + SideName(side)); }

    void Write(std::string const& event) { m_Log->push_back(m_Name + "." + event); }

private:
    std::string m_Name;
    EventLog* m_Log;
};

class RecordingListener : public App::PhysicsObjectEventListener {
public:
    RecordingListener(std::string name, EventLog* log) : m_Name(std::move(name)), m_Log(log) {}

    void OnPreStep(ZUtil::TimeStep const&) override { Write("pre"); }
    void OnPostStep(ZUtil::TimeStep const&) override { Write("post"); }
    void OnBeginContact(bool side, b2Contact*) override { Write("begin:" + SideName(side)); }
    void OnEndContact(bool side, b2Contact*) override { Write("end:" + SideName(side)); }
    void OnPreSolve(bool side, b2Contact*) override { Write("presolve:" + SideName(side)); }
    void OnPostSolve(bool side, b2Contact*) override { Write("postsolve:" + SideName(side)); }

private:
    void Write(std::string const& event) { m_Log->push_back(m_Name + "." + event); }

    std::string m_Name;
    EventLog* m_Log;
};

// A body at a position in metres with one box fixture of the given half
// extents, created for the object through the world.
inline b2Body* AddBox(App::CollisionWorld& world, App::PhysicsObject* object, b2Vec2 position, b2Vec2 halfExtents,
                      b2BodyType type = b2_dynamicBody)
{
    b2BodyDef def;
    def.type = type;
    def.position = position;
    b2Body* body = object != nullptr ? world.CreateBody(object, def) : world.GetWorld()->CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(halfExtents.x, halfExtents.y);
    body->CreateFixture(&shape, 1.0f);
    return body;
}

// The lower and upper corners of a polygon fixture's vertices, body coordinates.
inline b2AABB PolygonExtent(b2Fixture const* fixture)
{
    auto const* polygon = static_cast<b2PolygonShape const*>(fixture->GetShape());
    b2AABB extent{polygon->m_vertices[0], polygon->m_vertices[0]};
    for (int i = 1; i < polygon->m_count; ++i) {
        extent.lowerBound = b2Min(extent.lowerBound, polygon->m_vertices[i]);
        extent.upperBound = b2Max(extent.upperBound, polygon->m_vertices[i]);
    }
    return extent;
}

// The level's usual frame: n steps of 1/60 s.
inline ZUtil::TimeStep Frame(int steps, float stepDelta = 1.0f / 60.0f)
{
    return ZUtil::TimeStep(steps, stepDelta * static_cast<float>(steps), stepDelta);
}

} // namespace PhysicsTest
