#pragma once

#include "game/objects/Actor.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <cstdint>
#include <memory>

namespace App {

class BasePhysicsBehaviour;
class LevelTask;

// Makes the body of the actor's physics behaviour lethal: whatever can kill
// enemies (the hero, the helper bird) dies on a solved contact, and with
// "killEnemies" so do enemies.
class DeadlyBehaviour : public Behaviour<Actor>, public PhysicsObjectEventListener {
public:
    DeadlyBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

    bool KillsEnemies() const { return m_KillEnemies; }

private:
    LevelTask* m_Level;
    std::weak_ptr<BasePhysicsBehaviour> m_Physics;
    bool m_KillEnemies = false;
};

} // namespace App
