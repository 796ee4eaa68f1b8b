#pragma once

#include "game/behaviours/orbits/OrbitPath.h"
#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class BasePhysicsBehaviour;
class LevelTask;

// Gives its actor a companion made from a project template that circles the
// actor wherever it goes, and shares its paused, visible and physics states.
class OrbitingObjectBehaviour : public Behaviour<Actor>, private PhysicsObjectEventListener {
public:
    OrbitingObjectBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void SaveState(SaveStateScope& scope) override;
    void RestoreState(SaveStateScope& scope) override;

    std::shared_ptr<Actor> GetCompanion() const { return m_Companion.lock(); }
    OrbitPath const& GetPath() const { return m_Path; }
    float GetTime() const { return m_Time; }

private:
    void OnPreStep(ZUtil::TimeStep const& step) override;
    void PlaceObject();

    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_OwnerPhysics;
    std::weak_ptr<Actor> m_Companion;
    std::weak_ptr<BasePhysicsBehaviour> m_CompanionPhysics;
    OrbitPath m_Path;
    float m_Time = 0.0f;
};

} // namespace App
