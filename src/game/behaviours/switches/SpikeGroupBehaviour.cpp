/*
 * Runs a grid of spikes that hurts on contact while m_Extended is set and shows that state cell by
 * cell. OnStart builds one animation list per look, indexed by cell. Alternate flips the state and
 * starts the transition, then Update moves each cell to its resting look once the transition ends.
 * Contacts read m_Extended alone, so the damage works without any animations.
 */
#include "game/behaviours/switches/SpikeGroupBehaviour.h"

#include "game/behaviours/common/AnimationPhase.h"
#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/ContactVictims.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/level/AnimationInstance.h"
#include "game/objects/ActletMatrix.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

#include <boost/format.hpp>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
// Builds a separate key for each cell and look: "idle" and 3 give "idle3".
std::string CellKey(char const* prefix, int cell) { return (boost::format("%1%%2%") % prefix % cell).str(); }
} // namespace

SpikeGroupBehaviour::SpikeGroupBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : BoxGroupPhysicsBehaviour(id, data, level)
{
}

void SpikeGroupBehaviour::OnStart()
{
    BoxGroupPhysicsBehaviour::OnStart();
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    if (GetProperties().GetInt("sensor", 0) != 0 && GetFixture() != nullptr) {
        GetFixture()->SetSensor(true);
    }
    m_Mask = GetProperties().GetUInt("alternationMask", 0);
    m_Extended = GetProperties().GetInt("alternation", 1) != 0;
    std::uint64_t const idleId = matrix->GetProperties().GetUInt64("defaultAnimation", 0);
    // Returning here leaves the lists empty, so HasCellLooks is false. Alternate then still flips
    // m_Extended, and with it the damage, but touches no cell.
    if (idleId == 0) {
        if (m_Mask != 0) {
            LogDataFix(*this, matrix.get(), "defaultAnimation",
                           "is missing on a group with an alternation mask; the cells keep their look");
        }
        return;
    }
    b2Vec2 const position = matrix->GetPosition();
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        std::shared_ptr<AnimationInstance> idle = matrix->GetAnimationInstance(CellKey("idle", i), idleId);
        std::shared_ptr<AnimationInstance> off = matrix->GetAnimationInstance(CellKey("off", i), "off");
        // The phase comes from the cell's place in the level, not its index, so the wave also
        // depends on where the group stands.
        SetWrappedPhase(idle, DiagonalWavePhase(position + matrix->GetCellOffset(i)));
        // Entries are pushed even when null, which keeps position i in each list equal to cell i.
        m_IdleAnimations.push_back(idle);
        m_OffAnimations.push_back(off);
        matrix->SetCellAnimation(i, m_Extended ? idle : off);
        if (m_Mask != 0) {
            std::shared_ptr<AnimationInstance> open = matrix->GetAnimationInstance(CellKey("open", i), "open");
            std::shared_ptr<AnimationInstance> close = matrix->GetAnimationInstance(CellKey("close", i), "close");
            for (auto const& transition : {open, close}) {
                if (transition) {
                    // A transition has to stop at its last frame, because Update waits for IsAtEnd
                    // before it changes the look.
                    transition->SetEndMode(AnimationInstance::Stop);
                }
            }
            m_OpenAnimations.push_back(open);
            m_CloseAnimations.push_back(close);
        }
    }
}

std::shared_ptr<AnimationInstance> SpikeGroupBehaviour::At(InstanceList const& list, int cell)
{
    // The sign is tested before the cast, since a negative cell would turn into a huge unsigned
    // index.
    return cell >= 0 && static_cast<std::size_t>(cell) < list.size() ? list[static_cast<std::size_t>(cell)] : nullptr;
}

void SpikeGroupBehaviour::Alternate(unsigned int mask)
{
    if (!AlternationMatches(m_Mask, mask)) {
        return;
    }
    // The state flips before the transition plays, so spikes hurt from the first moment of opening
    // and stop hurting as soon as they begin to close.
    m_Extended = !m_Extended;
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix || !HasCellLooks()) {
        return;
    }
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        std::shared_ptr<AnimationInstance> transition = At(m_Extended ? m_OpenAnimations : m_CloseAnimations, i);
        if (transition) {
            // The instance is reused at each alternation and rests at its end after the last one.
            // Without the restart Update would see it finished and skip the motion.
            transition->Restart();
        }
        matrix->SetCellAnimation(i, transition);
    }
}

void SpikeGroupBehaviour::Update(ZUtil::TimeStep const&)
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (m_Mask == 0 || !matrix || !HasCellLooks()) {
        return;
    }
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        std::shared_ptr<AnimationInstance> current = matrix->GetCellAnimation(i);
        std::shared_ptr<AnimationInstance> transition = At(m_Extended ? m_OpenAnimations : m_CloseAnimations, i);
        // Only a cell that is still on the transition for the current state is moved on. Cells
        // already at rest, or on another animation, are left alone.
        if (current && current == transition && current->IsAtEnd()) {
            matrix->SetCellAnimation(i, At(m_Extended ? m_IdleAnimations : m_OffAnimations, i));
        }
    }
}

void SpikeGroupBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    if (!m_Extended) {
        return;
    }
    b2Fixture* other = OtherFixture(side, contact);
    // Sensor fixtures of the other body do not count as touching the spikes; a solid one has to
    // make contact.
    if (other->IsSensor()) {
        return;
    }
    auto* physics = dynamic_cast<BasePhysicsBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody()));
    // The cast gives null for a physics object of another type, and such a body is ignored.
    if (physics != nullptr) {
        HurtOrKill(*physics);
    }
}

void SpikeGroupBehaviour::SaveState(SaveStateScope& scope) { scope.Set(Keys::open, m_Extended); }

void SpikeGroupBehaviour::RestoreState(SaveStateScope& scope)
{
    // Just the flag is saved, so a group saved in mid-transition comes back at rest in the state
    // it was heading for. The looks can be set only if OnStart has already filled the lists.
    m_Extended = scope.Get<bool>(Keys::open);
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (m_Mask == 0 || !matrix || !HasCellLooks()) {
        return;
    }
    for (int i = 0; i < matrix->GetCellCount(); ++i) {
        matrix->SetCellAnimation(i, At(m_Extended ? m_IdleAnimations : m_OffAnimations, i));
    }
}

} // namespace App
