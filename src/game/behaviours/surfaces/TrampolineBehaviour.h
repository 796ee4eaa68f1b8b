#pragma once

#include "game/behaviours/surfaces/MatrixContact.h"
#include "game/objects/ActletMatrix.h"
#include "game/objects/Behaviour.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>

namespace App {

class LevelTask;

// A trampoline over an actlet matrix: the hero touching its top is handed to
// its trampoline jump in every sub-step of the contact. Resting cells play in step on the trampoline's own
// clock. It listens to the matrix's box-group body and has none of its own.
class TrampolineBehaviour : public Behaviour<ActletMatrix>, public PhysicsObjectEventListener {
public:
    TrampolineBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void OnStart() override;
    void Update(ZUtil::TimeStep const& ts) override;

    void OnPostSolve(bool isA, b2Contact* contact) override;

    float GetClock() const { return m_Clock; }

private:
    LevelTask* m_Level;
    float m_Clock = 0.0f;
    float m_JumpModifier = 0.0f;
    CellBounceAnimations m_Cells;
};

} // namespace App
