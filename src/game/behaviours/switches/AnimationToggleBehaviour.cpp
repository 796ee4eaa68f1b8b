/*
 * Swaps an actor between two animations on request. TurnOn and TurnOff return early when their
 * state already holds, so a caller may repeat a request every frame without restarting the
 * animation; otherwise they set the flag and let Show change the look.
 */
#include "game/behaviours/switches/AnimationToggleBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/level/AnimationInstance.h"

#include "util/SaveKeys.h"
#include "util/SaveState.h"

namespace App {

AnimationToggleBehaviour::AnimationToggleBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask*)
    : Behaviour<Actor>(id, data)
{
}

void AnimationToggleBehaviour::OnStart()
{
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        m_OnAnimation = NeededAnimation(*this, *actor, "on");
        m_OffAnimation = NeededAnimation(*this, *actor, "off");
    }
    // The flag is set to true so that TurnOff does its work. Left at false, TurnOff would return
    // at once and the "off" look would not be shown at the start.
    m_IsOn = true;
    TurnOff();
}

void AnimationToggleBehaviour::Show(std::shared_ptr<AnimationInstance> const& instance)
{
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(instance);
    }
    // A missing animation is still handed to the actor above, but cannot be rewound.
    if (instance) {
        instance->Restart();
    }
}

void AnimationToggleBehaviour::TurnOn()
{
    if (m_IsOn) {
        return;
    }
    m_IsOn = true;
    Show(m_OnAnimation);
}

void AnimationToggleBehaviour::TurnOff()
{
    if (!m_IsOn) {
        return;
    }
    m_IsOn = false;
    Show(m_OffAnimation);
}

void AnimationToggleBehaviour::SaveState(SaveStateScope& scope) { scope.Set(ZUtil::Keys::on, m_IsOn); }

void AnimationToggleBehaviour::RestoreState(SaveStateScope& scope) { m_IsOn = scope.Get<bool>(ZUtil::Keys::on); }

} // namespace App
