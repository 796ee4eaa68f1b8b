#pragma once

#include "game/behaviours/orbits/OrbitPath.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;
class PhysicsObject;

// Runs its actor round a circle about where it started. With a body, each
// sub-step gives the body the speed that reaches the next point of the circle,
// so the solver carries what stands on it; without one the actor is placed.
class OrbitBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    OrbitBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    // Both place the actor at once.
    void SetOrbit(b2Vec2 const& centre, float radius, float period, float startAngle);
    void Reset();

    b2Vec2 GetCentre() const { return m_Centre; }
    float GetTime() const { return m_Time; }
    OrbitPath const& GetPath() const { return m_Path; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void PlaceOnOrbit();

    LevelTask* m_Level;
    OrbitPath m_Path;
    b2Vec2 m_Centre{0.0f, 0.0f};
    std::weak_ptr<PhysicsObject> m_Physics;
    float m_Time = 0.0f;
};

} // namespace App
