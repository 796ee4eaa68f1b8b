#pragma once

#include "game/objects/ActletMatrix.h"
#include "game/objects/Behaviour.h"
#include "game/objects/ChangeListeners.h"
#include "game/physics/PhysicsObject.h"
#include "game/physics/PhysicsRect.h"

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// One solid, kinematic, non-turning box over a whole actlet matrix. The body
// follows the matrix when game code moves it and never moves the matrix;
// pausing the matrix leaves it solid.
//
// Its body's state is saved by the collision world; the behaviour saves nothing.
class BoxGroupPhysicsBehaviour : public Behaviour<ActletMatrix>,
                                 public PhysicsObject,
                                 public IActletMatrixChangeListener {
public:
    BoxGroupPhysicsBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void OnActletMatrixChanged(ActletMatrix& matrix, std::uint32_t flags) override;

    b2Fixture* GetFixture() const { return m_Fixture; }
    PhysicsRect const& GetBounds() const { return m_Rect; }

protected:
    LevelTask* GetLevel() const { return m_Level; }

private:
    LevelTask* m_Level;
    b2Fixture* m_Fixture = nullptr;
    PhysicsRect m_Rect;
};

} // namespace App
