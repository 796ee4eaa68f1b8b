/*
 * Joins toggle buttons to booleans in the project's persistent data: the stored value decides what
 * a button shows at start, and each switch writes and commits it. Without a project the default is
 * shown and nothing is stored.
 */
#include "game/ui/SettingToggles.h"

#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "persistence/PersistentData.h"
#include "util/Properties.h"

namespace App {

bool SettingToggleBehaviour::StoredValue() const
{
    Project* project = GetLevel()->GetProject();
    return project != nullptr ? project->GetPersistentData().GetBool(SettingKey(), SettingDefault())
                              : SettingDefault();
}

void SettingToggleBehaviour::ShowStored()
{
    if (StoredValue()) {
        ShowOn();
    } else {
        ShowOff();
    }
}

void SettingToggleBehaviour::OnStart()
{
    // The base start runs first, so the stored look is applied last.
    ToggleableButtonBehaviour::OnStart();
    ShowStored();
}

void SettingToggleBehaviour::Store(bool on)
{
    if (Project* project = GetLevel()->GetProject()) {
        project->GetPersistentData().SetBool(SettingKey(), on, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
}

void MusicToggleBehaviour::RestoreState(SaveStateScope& scope)
{
    // The base restores first and ShowStored then overrides its look, so the button shows the
    // stored setting even if that changed after the snapshot.
    SettingToggleBehaviour::RestoreState(scope);
    ShowStored();
}

void MusicToggleBehaviour::SwitchOn()
{
    Store(true);
    if (Project* project = GetLevel()->GetProject()) {
        project->PlayMusic(GetLevel()->GetProperties().GetUInt64("music", 0), -1);
    }
}

void MusicToggleBehaviour::SwitchOff()
{
    Store(false);
    if (Project* project = GetLevel()->GetProject()) {
        project->StopMusic();
    }
}

} // namespace App
