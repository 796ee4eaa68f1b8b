#pragma once

#include "game/objects/Object.h"
#include "game/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

// The invisible rectangle of a level: once started it holds a kinematic
// sensor body over its area, so that its behaviours (water, force areas,
// warps, revealers) hear which bodies come and go by listening to it.
//
// As both an object and a physics object it has two ids: the object's
// (Object::GetId) and the body's (PhysicsObject::GetId).
class Box : public Object, public PhysicsObject {
public:
    Box(LevelTask* level, std::shared_ptr<ObjectData const> record, std::uint64_t id,
        std::shared_ptr<LevelLayer> layer);

    void OnInitialise() override;
    void OnStart() override;
    // The object's state, then the body's, then the box's own fields. Both
    // need a body: before start they throw ZUtil::SerializationException.
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;
    // Pixels.
    b2Vec2 GetPosition() const override { return m_Position; }
    void SetPosition(b2Vec2 const& position) override;
    // A paused box's body is disabled, so its area ends every contact.
    void SetPaused(bool paused) override;

    // World bounds in whole pixels around the rounded centre, scale and turn applied.
    b2AABB GetAABB();
    // Unscaled.
    b2Vec2 GetHalfSize() const { return m_HalfSize; }

private:
    float GetAngle() const;
    void PlaceBody();

    b2Vec2 m_Position{0.0f, 0.0f};
    b2Rot m_Rotation;
    b2Vec2 m_HalfSize{0.0f, 0.0f};
    b2Vec2 m_Scale{1.0f, 1.0f};
    b2AABB m_Bounds{};
    bool m_BoundsDirty = true;
};

} // namespace App
