#include "game/level/LevelTask.h"

#include "game/fx/FadeTask.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/Project.h"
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
    return m_Project != nullptr ? m_Project->CreateBehaviour(id, data, this) : nullptr;
}

std::shared_ptr<ObjectData const> LevelTask::FindObjectTemplate(std::uint64_t templateId) const
{
    return m_Project != nullptr ? m_Project->FindObjectTemplate(templateId) : nullptr;
}

bool LevelTask::ReadTurboMode() const
{
    return m_Project != nullptr && m_Project->GetPersistentData().GetBool("turbo-mode", false);
}

void LevelTask::RequestRestoreState(bool fadeOut, bool fadeIn)
{
    m_RestorePending = true;
    std::shared_ptr<FadeTask> fade = m_Project != nullptr ? m_Project->GetFadeTask() : nullptr;
    FadeTask::Colour const clear(0.0f, 0.0f, 0.0f, 0.0f);
    FadeTask::Colour const black(0.0f, 0.0f, 0.0f, 1.0f);
    if (fadeOut && fade) {
        // The level may be gone (a level change) by the time the fade ends.
        std::weak_ptr<LevelTask> weak = weak_from_this();
        fade->Start(
            clear, black, 0, 0,
            [weak, fadeIn] {
                if (auto level = weak.lock()) {
                    level->RequestRestoreState(false, fadeIn);
                }
            },
            RestoreFadeSeconds);
        return;
    }
    m_PendingOperation = PendingRestore;
    if (fadeIn && fade) {
        fade->Start(black, clear, 0, 0, nullptr, RestoreFadeSeconds);
    }
}

} // namespace App
