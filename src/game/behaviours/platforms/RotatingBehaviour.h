#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class BasePhysicsBehaviour;
class LevelTask;

// Turns the body of its actor's first physics behaviour about its centre of
// mass with a motor of limited torque ("rotationSpeed" degrees per second,
// clockwise when positive; "rotationPower"). A heavier load slows or stops
// it; the motor brings it back to speed. Nothing runs after start: the
// body's angle and spin are saved with the physics world.
class RotatingBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    RotatingBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;

    b2RevoluteJoint* GetJoint() const { return m_Joint; }

private:
    LevelTask* m_Level;
    b2RevoluteJoint* m_Joint = nullptr;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
};

} // namespace App
