/*
 * Turns button presses into level changes or calls on the pause menu. The results buttons go
 * through LoadMenuLevel; the pause buttons look the menu up once in OnStart, hold it weakly and
 * lock it at each press, so a press after the menu is gone does nothing.
 */
#include "game/ui/ActionButtons.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/Properties.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/ui/InputHelper.h"
#include "game/ui/PauseMenuController.h"

namespace App {

void LoadMenuLevel(LevelTask& level, std::uint64_t levelId, float fadeOut)
{
    // Level changes run behind the project's fade, which exists once the game has started.
    Project* project = level.GetProject();
    // Without a project or its fade the request is dropped, not kept for later.
    if (project != nullptr && project->GetFadeTask()) {
        project->LoadLevel(levelId, false, fadeOut, 0.35f, Project::Colour(0.0f, 0.0f, 0.0f, 1.0f));
    }
}

void LevelCompleteContinueButton::OnPressed()
{
    Properties const& properties = GetLevel()->GetProperties();
    // Zero means no next level: with only "nextLevel" set to 7, level 7 loads; with neither
    // property set, the press does nothing.
    std::uint64_t const next = properties.GetUInt64("nextLevelToShow", properties.GetUInt64("nextLevel", 0));
    if (next != 0) {
        LoadMenuLevel(*GetLevel(), next);
    }
}

void LevelCompleteRestartButton::OnPressed() { LoadMenuLevel(*GetLevel(), GetLevel()->GetLevelId()); }

void PauseMenuButton::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    m_PauseMenu = GetLevel()->FindBehaviour<PauseMenuController>();
    std::shared_ptr<InputHelper> input = InputHelper::FindOrSpawn(*GetLevel());
    std::shared_ptr<Actor> owner = GetOwner();
    if (owner && m_PauseMenu.expired()) {
        LogMissing(*this, *owner, "no PauseMenuController in the level; pressing it does nothing");
    }
    // Decided once, at start; the derived class is asked only when running on the desktop.
    if (owner && input && input->IsDesktop() && HidesOnDesktop()) {
        owner->SetVisible(false);
    }
}

// Nothing of the button enters the snapshot.
void PauseMenuButton::SaveState(SaveStateScope& scope) { (void)scope; }
void PauseMenuButton::RestoreState(SaveStateScope& scope) { (void)scope; }

// An absent property reads as 0, which leaves the button visible.
bool PauseRestartBehaviour::HidesOnDesktop() const { return GetProperties().GetInt("hideOnDesktop", 0) != 0; }

void PauseRestartBehaviour::OnPressed()
{
    if (std::shared_ptr<PauseMenuController> menu = GetPauseMenu()) {
        menu->Restart();
    }
}

void HUDMenuBehaviour::OnPressed()
{
    // A press during a pending restore is ignored, not deferred.
    if (GetLevel()->IsRestorePending()) {
        return;
    }
    if (std::shared_ptr<PauseMenuController> menu = GetPauseMenu()) {
        menu->Open(true);
    }
}

} // namespace App
