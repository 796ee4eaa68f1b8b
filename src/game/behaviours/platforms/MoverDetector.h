#pragma once

#include "game/physics/PhysicsObject.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace App {

class BasePhysicsBehaviour;
class LevelTask;

// The invisible body that rides with a moving platform (oscillating or
// diagonal) to find what the platform runs into: a box over the platform's
// bounds, pinned to the platform by a revolute joint, meeting only fixed
// fixtures (category 0x0002) and other detectors (0x0004). It never pushes
// anything: every contact is disabled in its pre-solve, after the mover has
// heard the contact normal.
class MoverDetector : public PhysicsObject {
public:
    // Told, inside the world step, the contact normal pointing from the other
    // fixture towards the detector. It may only change the mover's own fields.
    using HitHandler = std::function<void(b2Vec2 const& normal)>;

    // The body at the platform's position, pinned to its body. The platform's
    // body must exist.
    static std::shared_ptr<MoverDetector> Create(LevelTask& level, BasePhysicsBehaviour& platform, b2Vec2 position,
                                                 HitHandler onHit);

    MoverDetector(std::uint64_t id, HitHandler onHit);

    // The detector is enabled exactly while the platform's body is.
    void FollowEnabled(b2Body const& platformBody);
    // Pixels and radians.
    void Place(b2Vec2 const& position, float angle);
    b2Fixture* GetFixture() const { return m_Fixture; }

protected:
    void OnPreSolve(bool side, b2Contact* contact) override;

private:
    HitHandler m_OnHit;
    b2Fixture* m_Fixture = nullptr;
};

} // namespace App
