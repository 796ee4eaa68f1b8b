/*
 * Keeps a rectangle in pixels and mirrors it into a kinematic sensor body in metres. OnInitialise
 * takes centre, half size and angle from the record, OnStart builds the body from them, and
 * PlaceBody pushes later moves to it. The box's own fields are the master copy: its methods write
 * them to the body and do not read its transform back. World bounds are computed on demand, so
 * whatever changes position, rotation, half size or scale must set m_BoundsDirty.
 */
#include "game/objects/Box.h"

#include "util/Exceptions.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionFilter.h"
#include "game/physics/CollisionWorld.h"
#include "game/objects/ObjectData.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

constexpr float RadiansPerDegree = 0.017453292f;

// Halves away from zero.
float RoundToPixel(float value) { return value < 0.0f ? std::ceil(value - 0.5f) : std::floor(value + 0.5f); }

} // namespace

Box::Box(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
         std::shared_ptr<LevelLayer> layer)
    : Object(level, std::move(record), id, std::move(layer)), PhysicsObject(level->GenerateId())
{
    // b2Rot's default constructor leaves its sine and cosine unset, so they get a defined value
    // before the record's angle arrives.
    m_Rotation.SetIdentity();
}

void Box::OnInitialise()
{
    Object::OnInitialise();
    float const* bounds = GetObjectData()->GetBounds();
    // Record bounds are two opposite corners: 10, 20, 50, 100 gives the centre (30, 60) and the
    // half size (20, 40).
    SetPosition(b2Vec2(0.5f * (bounds[0] + bounds[2]), 0.5f * (bounds[1] + bounds[3])));
    m_HalfSize = b2Vec2(0.5f * (bounds[2] - bounds[0]), 0.5f * (bounds[3] - bounds[1]));
    m_BoundsDirty = true;
    // Record angles are degrees, like every angle in level data.
    m_Rotation.Set(GetObjectData()->GetAngle() * RadiansPerDegree);
    PlaceBody();
}

void Box::OnStart()
{
    GetAABB();
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position = CollisionWorld::MetresPerPixel * m_Position;
    def.angle = GetAngle();
    def.fixedRotation = true;
    GetLevel()->GetCollisionWorld()->CreateBody(this, def);

    b2PolygonShape shape;
    // SetAsBox takes half extents, so the half size goes in without doubling.
    shape.SetAsBox(m_HalfSize.x * CollisionWorld::MetresPerPixel, m_HalfSize.y * CollisionWorld::MetresPerPixel);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    // A sensor reports overlaps without pushing anything, so friction and restitution have no
    // effect here.
    fixture.isSensor = true;
    fixture.friction = 0.2f;
    fixture.restitution = 0.0f;
    fixture.density = 0.0f;
    fixture.filter.categoryBits = CollisionCategory::Ordinary;
    fixture.filter.maskBits = CollisionCategory::All;
    fixture.filter.groupIndex = 0;
    GetBody()->CreateFixture(&fixture);

    // Called last, so the body and its fixture exist by the time the base class start runs.
    Object::OnStart();
}

float Box::GetAngle() const { return std::atan2(m_Rotation.s, m_Rotation.c); }

void Box::PlaceBody()
{
    // Before OnStart there is no body and only the fields change; OnStart then reads them into the
    // body definition.
    if (GetBody() != nullptr) {
        GetBody()->SetTransform(CollisionWorld::MetresPerPixel * m_Position, GetAngle());
    }
}

void Box::SetPosition(b2Vec2 const& position)
{
    m_Position = position;
    m_BoundsDirty = true;
    PlaceBody();
}

void Box::SetPaused(bool paused)
{
    Object::SetPaused(paused);
    if (GetBody() != nullptr) {
        GetBody()->SetEnabled(!paused);
    }
}

b2AABB Box::GetAABB()
{
    if (!m_BoundsDirty) {
        return m_Bounds;
    }
    b2Vec2 const centre(RoundToPixel(m_Position.x), RoundToPixel(m_Position.y));
    b2Vec2 const e(m_HalfSize.x * m_Scale.x, m_HalfSize.y * m_Scale.y);
    // Half extents of the upright box around the turned one: a half size of (30, 10) turned by 90
    // degrees has cosine 0 and sine 1, which gives (10, 30).
    b2Vec2 const extent(std::abs(m_Rotation.c * e.x) + std::abs(m_Rotation.s * e.y),
                        std::abs(m_Rotation.s * e.x) + std::abs(m_Rotation.c * e.y));
    m_Bounds.lowerBound = centre - extent;
    m_Bounds.upperBound = centre + extent;
    m_BoundsDirty = false;
    return m_Bounds;
}

void Box::SaveState(SaveStateScope& scope)
{
    if (GetBody() == nullptr) {
        throw ZUtil::SerializationException();
    }
    Object::SaveState(scope);
    PhysicsObject::SaveState(scope);
    // The box's own position, in pixels, replaces the body's.
    scope.Set(Keys::pos, m_Position);
    scope.Set(Keys::rot, m_Rotation);
    scope.Set(Keys::size, m_HalfSize);
    scope.Set(Keys::scle, m_Scale);
}

void Box::RestoreState(SaveStateScope& scope)
{
    if (GetBody() == nullptr) {
        throw ZUtil::SerializationException();
    }
    Object::RestoreState(scope);
    PhysicsObject::RestoreState(scope);
    m_Position = scope.Get<b2Vec2>(Keys::pos);
    m_Rotation = scope.Get<b2Rot>(Keys::rot);
    m_HalfSize = scope.Get<b2Vec2>(Keys::size);
    m_Scale = scope.Get<b2Vec2>(Keys::scle);
    m_BoundsDirty = true;
    // Has to follow Object::RestoreState, so that the paused flag read here is the current one.
    GetBody()->SetEnabled(!IsPaused());
    // Runs after the fields are read, so the body ends at the restored pixel position and angle
    // whatever the physics object's restore left.
    PlaceBody();
}

} // namespace App
