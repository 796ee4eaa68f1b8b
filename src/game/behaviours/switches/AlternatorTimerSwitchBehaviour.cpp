/*
 * Flips its targets for a limited time and then flips them back. A solid touch is noted in
 * OnBeginContact and acted on in OnPostStep, after the world step, where Activate sends the mask
 * and starts the countdown. Update counts the time and calls Deactivate, which sends the same mask
 * a second time. Since targets only toggle, the two sendings must stay paired: m_Active guards the
 * first, so that a repeated touch cannot undo it.
 */
#include "game/behaviours/switches/AlternatorTimerSwitchBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/objects/DataChecks.h"
#include "game/behaviours/switches/SwitchBody.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/ui/HUDController.h"

#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <cmath>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
b2Vec2 const SensorOffset(0.0f, 12.0f);
b2Vec2 const CountdownAnchorOffset(0.0f, -8.0f);
} // namespace

AlternatorTimerSwitchBehaviour::AlternatorTimerSwitchBehaviour(std::uint64_t id,
                                                               std::shared_ptr<BehaviourData const> const& data,
                                                               LevelTask* level)
    : Behaviour<Actor>(id, data), PhysicsObject(level->GenerateId()), m_Level(level)
{
}

void AlternatorTimerSwitchBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    b2Body* body = CreateSwitchBody(*m_Level, *this, actor->GetPosition());
    m_SensorFixture = AddSwitchSensor(*body, SensorOffset);
    m_OnAnimation = NeededAnimation(*this, *actor, "on");
    m_OffAnimation = NeededAnimation(*this, *actor, "off");
    m_Mask = GetProperties().GetUInt("AlternationMask", 0);
    // A countdown that never ends would leave the targets flipped for good.
    m_SwitchTime = CheckedFloatProperty(GetProperties(), "Time", 0.0f, -1.0e6f, 1.0e6f, actor->GetId(), GetClassName());
    m_Hud = m_Level->FindBehaviour<HUDController>();
    std::shared_ptr<HUDController> const hud = m_Hud.lock();
    if (hud) {
        // The HUD is started before it is asked about its text. Without a HUD, or without the
        // text, the switch still works and only the display is lost.
        hud->Start();
    }
    if (!hud || !hud->ShowsSwitchTime()) {
        LogMissing(*this, *actor, "the level's HUD names no \"switchTime\" text; its countdown does not show");
    }
    Show(m_OffAnimation);
    // This sends the mask while m_Targets is still empty, so nothing flips. If the targets were
    // collected first, each matching one would be flipped as the level starts.
    Deactivate();
    m_Targets = CollectAlternationTargets(*m_Level);
}

void AlternatorTimerSwitchBehaviour::Show(std::shared_ptr<AnimationInstance> const& instance)
{
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(instance);
    }
}

// A touch during the countdown skips the sending and only sets the time back to zero. With a limit
// of 5, touches at 0 and 3 give one flip at 0 and one flip back shortly after 8.
void AlternatorTimerSwitchBehaviour::Activate()
{
    if (!m_Active) {
        m_Active = true;
        m_Elapsed = 0.0f;
        SendAlternation(m_Targets, m_Mask);
    }
    m_Elapsed = 0.0f;
    std::shared_ptr<HUDController> hud = m_Hud.lock();
    std::shared_ptr<Actor> actor = GetOwner();
    if (hud && actor) {
        // The HUD is told at a repeated touch too, so its countdown starts over together with
        // m_Elapsed.
        hud->StartSwitchTimer(actor->GetPosition() + CountdownAnchorOffset, m_SwitchTime);
    }
}

void AlternatorTimerSwitchBehaviour::Deactivate()
{
    m_Active = false;
    SendAlternation(m_Targets, m_Mask);
}

void AlternatorTimerSwitchBehaviour::Update(ZUtil::TimeStep const& ts)
{
    if (!m_Active) {
        Show(m_OffAnimation);
        return;
    }
    m_Elapsed += ts.GetDelta();
    // The pressed look is brief and does not show how long the targets stay flipped: at 0.1 it is
    // "on", at 0.25 already "off", while the countdown goes on.
    Show(m_Elapsed < OnLookTime ? m_OnAnimation : m_OffAnimation);
    // A limit of zero or less ends at the first update with a positive delta, so the targets flip
    // back almost at once.
    if (m_Elapsed > m_SwitchTime) {
        Deactivate();
    }
}

// Clearing the flag before the step limits it to that step's touches, which is why OnPostStep
// leaves it set.
void AlternatorTimerSwitchBehaviour::OnPreStep(ZUtil::TimeStep const&) { m_Touched = false; }

void AlternatorTimerSwitchBehaviour::OnBeginContact(bool side, b2Contact* contact)
{
    if (OtherFixture(side, contact)->IsSensor() || OwnFixture(side, contact) != m_SensorFixture) {
        return;
    }
    // Box2D reports a contact's beginning once, so a body resting on the sensor does not keep
    // renewing the countdown.
    m_Touched = true;
}

void AlternatorTimerSwitchBehaviour::OnPostStep(ZUtil::TimeStep const&)
{
    if (!m_Touched) {
        return;
    }
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->PlaySound("switch", 1.0f, 1.0f);
    }
    Activate();
}

void AlternatorTimerSwitchBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(Keys::on, m_Active);
    scope.Set(Keys::timr, m_Elapsed);
    scope.Set(Keys::onTm, m_SwitchTime);
    scope.Set(Keys::mask, m_Mask);
    scope.Set(Keys::dAlt, m_Touched);
}

void AlternatorTimerSwitchBehaviour::RestoreState(SaveStateScope& scope)
{
    // No mask is sent on loading; that would flip targets that restore their own state, such as
    // the alternator block.
    m_Active = scope.Get<bool>(Keys::on);
    m_Elapsed = scope.Get<float>(Keys::timr);
    m_SwitchTime = scope.Get<float>(Keys::onTm);
    m_Mask = scope.Get<unsigned int>(Keys::mask);
    m_Touched = scope.Get<bool>(Keys::dAlt);
}

} // namespace App
