/*
 * Flips a box-group body and the look of its matrix's cells as one. OnStart lets the base class
 * start first, reads the mask and the starting state, and enters that state through SetOn or
 * SetOff, the same pair that Alternate uses later. Both set the flag, the cells and the body
 * together, so a change to one state's steps usually needs its mirror in the other.
 */
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/level/AnimationInstance.h"
#include "game/objects/ActletMatrix.h"

#include "util/Properties.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

AlternatorBlockBehaviour::AlternatorBlockBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : BoxGroupPhysicsBehaviour(id, data, level)
{
}

void AlternatorBlockBehaviour::OnStart()
{
    std::shared_ptr<ActletMatrix> matrix = GetOwner();
    if (!matrix) {
        return;
    }
    BoxGroupPhysicsBehaviour::OnStart();
    m_OnAnimation = NeededAnimation(*this, *matrix, "on");
    m_OffAnimation = NeededAnimation(*this, *matrix, "off");
    // The behaviour's own entry wins over the object's.
    Properties const& object = matrix->GetProperties();
    // The object's entry is the fallback for the behaviour's, and 0 the fallback for both. A mask
    // of 0 shares no bit with anything, so such a block keeps its starting state.
    m_Mask = GetProperties().GetUInt("AlternationMask", object.GetUInt("AlternationMask", 0));
    if (GetProperties().GetInt("Alternation", object.GetInt("Alternation", 0)) != 0) {
        SetOn();
    } else {
        SetOff();
    }
}

void AlternatorBlockBehaviour::ShowOnCells(std::shared_ptr<AnimationInstance> const& instance)
{
    if (std::shared_ptr<ActletMatrix> matrix = GetOwner()) {
        for (int i = 0; i < matrix->GetCellCount(); ++i) {
            // The cells share a single instance, so one Restart in SetOn or SetOff rewinds the
            // whole block.
            matrix->SetCellAnimation(i, instance);
        }
    }
}

void AlternatorBlockBehaviour::SetOn()
{
    m_IsOn = true;
    ShowOnCells(m_OnAnimation);
    if (m_OnAnimation) {
        m_OnAnimation->Restart();
    }
    if (GetBody() != nullptr) {
        GetBody()->SetEnabled(true);
    }
}

void AlternatorBlockBehaviour::SetOff()
{
    m_IsOn = false;
    ShowOnCells(m_OffAnimation);
    if (m_OffAnimation) {
        m_OffAnimation->Restart();
    }
    if (GetBody() != nullptr) {
        // Box2D destroys a disabled body's contacts, so whatever stood on the block loses its
        // support. It also forbids this call while the world is stepping.
        GetBody()->SetEnabled(false);
    }
}

void AlternatorBlockBehaviour::Alternate(unsigned int mask)
{
    // An own mask of 6 and a sent mask of 3 share bit 2, so the block flips; 6 and 9 share none,
    // so it stays.
    if (!AlternationMatches(m_Mask, mask)) {
        return;
    }
    if (m_IsOn) {
        SetOff();
    } else {
        SetOn();
    }
}

void AlternatorBlockBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::on, m_IsOn);
    scope.Set(Keys::mask, m_Mask);
}

void AlternatorBlockBehaviour::RestoreState(SaveStateScope& scope)
{
    m_IsOn = scope.Get<bool>(Keys::on);
    m_Mask = scope.Get<unsigned int>(Keys::mask);
    // Only the instance is chosen here; without a Restart its time is not rewound by a load.
    ShowOnCells(m_IsOn ? m_OnAnimation : m_OffAnimation);
}

} // namespace App
