#include "game/level/LevelTask.h"

#include "game/level/BehaviourRegistry.h"
#include "game/objects/ObjectData.h"

// What the level asks of its project: behaviours, object templates, the
// turbo setting and the screen fade. A level without a project (tests,
// tools) has no templates, no turbo and no fades.
namespace App {

std::shared_ptr<IBehaviour> LevelTask::CreateBehaviour(std::uint64_t id,
                                                       std::shared_ptr<BehaviourData const> const& data)
{
    if (m_Behaviours != nullptr) {
        return m_Behaviours->Create(id, data, this);
    }
    return nullptr;
}

std::shared_ptr<ObjectData const> LevelTask::FindObjectTemplate(std::uint64_t templateId) const
{
    (void)templateId;
    return nullptr;
}

bool LevelTask::ReadTurboMode() const { return false; }

void LevelTask::RequestRestoreState(bool fadeOut, bool fadeIn)
{
    (void)fadeOut;
    (void)fadeIn;
    m_RestorePending = true;
    m_PendingOperation = PendingRestore;
}

} // namespace App
