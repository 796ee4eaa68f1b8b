#pragma once

#include "game/behaviours/surfaces/MatrixContact.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class LevelTask;

// A spring pad over an actlet matrix: whatever falls onto its top is thrown
// up, the hero through its own bounce, other dynamic bodies by a launch after
// the step. It listens to the matrix's box-group body and has none of its own.
class SpringBehaviour : public Behaviour<ActletMatrix>, public PhysicsObjectEventListener {
public:
    SpringBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    void OnPreStep(ZUtil::TimeStep const& step) override;
    void OnPreSolve(bool isA, b2Contact* contact) override;
    void OnPostSolve(bool isA, b2Contact* contact) override;

    float GetJumpPower() const { return m_JumpPower; }
    float GetPhysicsPower() const { return m_PhysicsPower; }

private:
    void LaunchBody(std::uint64_t bodyOwnerId, b2Body* body);

    LevelTask* m_Level;
    float m_JumpPower = 0.0f;
    float m_PhysicsPower = 0.0f;
    CellBounceAnimations m_Cells;
    std::map<b2Fixture*, b2Vec2> m_ApproachVelocities;
};

} // namespace App
