/*
 * Ties a world map button to the level's WorldSelectController, which decides what focus and
 * presses lead to. The controller is looked up once on start and held weakly, so each use locks it
 * first and does nothing if it is gone.
 */
#include "game/ui/WorldButtons.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "game/level/LevelTask.h"
#include "game/ui/WorldSelectController.h"

namespace App {

namespace Keys = ZUtil::Keys;

void WorldButtonBehaviour::OnStart()
{
    m_WorldSelect = GetLevel()->FindBehaviour<WorldSelectController>();
    if (std::shared_ptr<Actor> const owner = GetOwner(); owner && m_WorldSelect.expired()) {
        LogMissing(*this, *owner, "no WorldSelectController in the level; pressing it does nothing");
    }
    ButtonBaseBehaviour::OnStart();
    m_LevelId = GetProperties().GetUInt64("level", 0);
    // The level id alone decides here; the controller may disable the button afterwards if its
    // level is locked.
    SetEnabled(m_LevelId != 0);
}

// Only the level id enters the snapshot; the enabled flag is left as it is.
void WorldButtonBehaviour::SaveState(SaveStateScope& scope) { scope.Set<std::uint64_t>(Keys::lvId, m_LevelId); }

void WorldButtonBehaviour::RestoreState(SaveStateScope& scope)
{
    m_LevelId = scope.Get<std::uint64_t>(Keys::lvId);
}

void WorldButtonBehaviour::Update(ZUtil::TimeStep const& ts)
{
    ButtonBaseBehaviour::Update(ts);
    // Past this check the controller is told on every update, not just when the focus arrives, so
    // it must cope with repeats.
    if (!GetInputHelper() || !HasFocus()) {
        return;
    }
    if (std::shared_ptr<WorldSelectController> worldSelect = m_WorldSelect.lock()) {
        worldSelect->OnWorldFocused(GetOwnerActor(), GetProperties().GetInt("world", 1));
    }
}

void WorldButtonBehaviour::OnPressed()
{
    if (std::shared_ptr<WorldSelectController> worldSelect = m_WorldSelect.lock()) {
        worldSelect->OnWorldPressed(GetProperties().GetInt("world", 1), m_LevelId);
    }
}

} // namespace App
