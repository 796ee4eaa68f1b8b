/*
 * Bounces the hero off the top of an actlet matrix and keeps the matrix's resting cells animated.
 * OnStart hooks this object to the matrix's box-group body, so contacts reach OnPostSolve while
 * the world is being solved; a top touch by the hero calls his TrampolineBounce and plays the
 * touched cells. Update works apart from that, advancing one clock and setting the time of the
 * rest animations from it.
 */
#include "game/behaviours/surfaces/TrampolineBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/physics/BodyListening.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "util/Log.h"
#include "util/TimeStep.h"

#include <boost/format.hpp>

#include <cmath>

namespace App {

TrampolineBehaviour::TrampolineBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour<ActletMatrix>(id, data), m_Level(level)
{
}

void TrampolineBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    if (!ListenToFirstBody<BoxGroupPhysicsBehaviour>(*matrix, this)) {
        LogMissing(*this, *matrix, "no BoxGroupPhysicsBehaviour; it stays inert");
        return;
    }
    m_Clock = 0.0f;
    m_JumpModifier = GetProperties().GetFloat("jumpMod", 0.0f);
    m_Cells.Prepare(*matrix, true);
    for (auto const& rest : m_Cells.Rest()) {
        // The negated test also catches a NaN length. One log line serves the whole matrix, hence
        // the break.
        if (rest && !(rest->GetEndTime() > 0.0f)) {
            ZUtil::Log((boost::format("Object %1%, TrampolineBehaviour: a rest animation has no length; "
                                      "it keeps its first frame.") % matrix->GetId()).str());
            break;
        }
    }
}

void TrampolineBehaviour::Update(ZUtil::TimeStep const& ts)
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix || !IsStarted()) {
        return;
    }
    m_Clock += ts.GetDelta();
    m_Cells.ReturnFinished(*matrix);
    for (auto const& rest : m_Cells.Rest()) {
        // A rest animation of no length has a single frame to show.
        if (rest && rest->GetEndTime() > 0.0f) {
            // The rest animations share one clock, so those of equal length show the same moment:
            // at clock 2.5 a length of 1.0 gives 0.5. A zero length would make fmod return NaN,
            // which the test above keeps out.
            rest->SetTime(std::fmod(m_Clock, rest->GetEndTime()));
        }
    }
    matrix->InvalidateCells();
}

void TrampolineBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    MatrixContact const read = MatrixContact::Read(isA, contact, *matrix);
    auto* player = dynamic_cast<RuxPlayerBehaviour*>(read.otherObject);
    // Other bodies, and the hero touching a side or the underside, get neither the bounce nor the
    // cell animation.
    if (player == nullptr || !read.IsOnTop()) {
        return;
    }
    // Every sub-step of the contact asks again: the hero launches at most once
    // per launch spacing, and a touch inside that spacing is not lost.
    player->TrampolineBounce();
    m_Cells.Play(*matrix, read.cellA, read.cellB);
}

} // namespace App
