#pragma once

#include "game/objects/Behaviour.h"
#include "game/objects/Box.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class LevelTask;

// Pushes the dynamic bodies touching a box: each corner of the box carries an
// acceleration, a body feels their bilinear blend at its origin, and each axis
// is either a force or, with a velocity cap, a change of speed up to the cap.
class ForceAreaBehaviour : public Behaviour<Box>, public PhysicsObjectEventListener {
public:
    ForceAreaBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;

    void OnBeginContact(bool isA, b2Contact* contact) override;
    void OnEndContact(bool isA, b2Contact* contact) override;
    void OnPostStep(ZUtil::TimeStep const& step) override;

    // The blended acceleration (metres per second squared) at u, v in [0, 1].
    b2Vec2 AccelerationAt(float u, float v) const;
    bool IsTouching(b2Body* body) const { return m_Touching.count(body) != 0; }

private:
    void Push(b2Body* body, b2AABB const& area, float stepDelta);

    LevelTask* m_Level;
    // Touching bodies with the number of their fixtures in contact: a body
    // leaves when its last fixture does. Box2D ends a destroyed body's
    // contacts, so no entry outlives its body.
    std::map<b2Body*, int> m_Touching;
    b2Vec2 m_SouthWest{0.0f, 0.0f};
    b2Vec2 m_SouthEast{0.0f, 0.0f};
    b2Vec2 m_NorthWest{0.0f, 0.0f};
    b2Vec2 m_NorthEast{0.0f, 0.0f};
    bool m_CapX = false;
    bool m_CapY = false;
    b2Vec2 m_Cap{0.0f, 0.0f};
};

} // namespace App
