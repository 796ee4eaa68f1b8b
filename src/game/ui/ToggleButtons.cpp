/*
 * Runs on/off buttons whose one flag decides which pair of looks is installed. A press first
 * changes the subclass's setting through SwitchOn or SwitchOff, and then ShowOn or ShowOff flips
 * the flag and swaps the looks. On start the subclasses read their setting and correct what the
 * base class has shown. Except in a restore, the flag and the looks change together in ShowOn and
 * ShowOff, so new code should go through those two.
 */
#include "game/ui/ToggleButtons.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "persistence/PersistentData.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

namespace Keys = ZUtil::Keys;

namespace {

// Null both without an engine and without a sound manager, so callers have a single pointer to
// test.
ZAudio::ISoundManager* SoundManagerOf(LevelTask const& level)
{
    ZEngine::Engine const* engine = level.GetEngine();
    return engine != nullptr ? engine->GetSoundManager() : nullptr;
}

} // namespace

ToggleableButtonBehaviour::ToggleableButtonBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                     LevelTask* level)
    : ButtonBaseBehaviour(id, data, level)
{
}

ToggleableButtonBehaviour::~ToggleableButtonBehaviour() = default;

void ToggleableButtonBehaviour::OnStart()
{
    ButtonBaseBehaviour::OnStart();
    if (std::shared_ptr<Actor> owner = GetOwner()) {
        m_UpOn = owner->GetAnimationInstance("upOn", "upOn");
        m_DownOn = owner->GetAnimationInstance("downOn", "downOn");
        m_UpOff = owner->GetAnimationInstance("upOff", "upOff");
        m_DownOff = owner->GetAnimationInstance("downOff", "downOff");
        m_PlainUp = owner->GetAnimationInstance("up", "up");
        m_PlainDown = owner->GetAnimationInstance("down", "down");
    }
    // On a fresh button the flag is still false, so this call gets past the check in ShowOn and
    // installs the first looks. The animations must be fetched before it, or there would be none
    // to install.
    ShowOn();
}

void ToggleableButtonBehaviour::SaveState(SaveStateScope& scope)
{
    ButtonBaseBehaviour::SaveState(scope);
    scope.Set(Keys::on, m_On);
}

void ToggleableButtonBehaviour::RestoreState(SaveStateScope& scope)
{
    ButtonBaseBehaviour::RestoreState(scope);
    // The flag only: the looks stay as they were until the next show.
    m_On = scope.Get<bool>(Keys::on);
}

void ToggleableButtonBehaviour::OnPressed()
{
    // SwitchOn and SwitchOff leave the flag alone; the Show call after them flips it.
    if (m_On) {
        SwitchOff();
        ShowOff();
    } else {
        SwitchOn();
        ShowOn();
    }
}

void ToggleableButtonBehaviour::ShowOn()
{
    // A repeated call does nothing, so subclasses can call this each time they read their setting.
    if (!m_On) {
        m_On = true;
        InstallLooks(true);
    }
}

void ToggleableButtonBehaviour::ShowOff()
{
    if (m_On) {
        m_On = false;
        InstallLooks(false);
    }
}

void ToggleableButtonBehaviour::InstallLooks(bool on)
{
    // A look the art lacks falls back to the plain button's, never to the
    // other state's: that would show the wrong state.
    std::shared_ptr<AnimationInstance> const& up = on ? m_UpOn : m_UpOff;
    std::shared_ptr<AnimationInstance> const& down = on ? m_DownOn : m_DownOff;
    SetUpAnimation(up ? up : m_PlainUp);
    SetDownAnimation(down ? down : m_PlainDown);
    if (!IsEnabled()) {
        ShowRestingLook();
    }
}

void SFXToggleBehaviour::OnStart()
{
    ToggleableButtonBehaviour::OnStart();
    // The base start has left a fresh button on, so here it is ShowOff, at volume 0, that has work
    // to do.
    if (IsVolumeOn()) {
        ShowOn();
    } else {
        ShowOff();
    }
}

void SFXToggleBehaviour::RestoreState(SaveStateScope& scope)
{
    ToggleableButtonBehaviour::RestoreState(scope);
    // The current volume outranks the flag from the snapshot: if that says on while the volume is
    // 0, ShowOff clears the flag and installs the off looks.
    if (IsVolumeOn()) {
        ShowOn();
    } else {
        ShowOff();
    }
}

bool SFXToggleBehaviour::IsVolumeOn() const
{
    ZAudio::ISoundManager const* sound = SoundManagerOf(*GetLevel());
    // Not above 0 (0, negative or NaN) counts as off.
    return sound != nullptr && sound->GetVolume() > 0.0f;
}

void SFXToggleBehaviour::SwitchOn()
{
    // Storing the volume and applying it are independent: either happens without the other when
    // the project or the sound manager is absent.
    if (Project* project = GetLevel()->GetProject()) {
        project->GetPersistentData().SetFloat("sound-volume", 1.0f, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
    if (ZAudio::ISoundManager* sound = SoundManagerOf(*GetLevel())) {
        sound->SetVolume(1.0f);
    }
    // Comes after the volume is raised, since the coin would otherwise be played at volume 0.
    if (std::shared_ptr<Actor> owner = GetOwner()) {
        owner->PlaySound("coin", 1.0f, 1.0f);
    }
}

void SFXToggleBehaviour::SwitchOff()
{
    if (Project* project = GetLevel()->GetProject()) {
        project->GetPersistentData().SetFloat("sound-volume", 0.0f, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
    if (ZAudio::ISoundManager* sound = SoundManagerOf(*GetLevel())) {
        sound->SetVolume(0.0f);
    }
}

void DeveloperCommentsToggleBehaviour::OnStart()
{
    ToggleableButtonBehaviour::OnStart();
    Project* project = GetLevel()->GetProject();
    // Without a project or a stored value the comments count as off.
    if (project != nullptr && project->GetPersistentData().GetBool("developer-comments", false)) {
        ShowOn();
    } else {
        ShowOff();
    }
}

void DeveloperCommentsToggleBehaviour::SwitchOn() { Store(true); }

void DeveloperCommentsToggleBehaviour::SwitchOff() { Store(false); }

void DeveloperCommentsToggleBehaviour::Store(bool on)
{
    // Without a project nothing is stored, though the press still flips the button's look.
    if (Project* project = GetLevel()->GetProject()) {
        project->GetPersistentData().SetBool("developer-comments", on, OnConflict::KeepLocal, true);
        project->GetPersistentData().Commit();
    }
}

} // namespace App
