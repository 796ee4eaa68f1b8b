/*
 * Runs a solid block that sends its mask when the hero lands on it. OnPostSolve, inside the world
 * step, only notes the landing; OnPostStep checks the time since the last flip and sends the mask.
 * The block's own change arrives through Alternate, like that of other targets, and this also
 * restarts the debounce time. While off it has no active body to land on, so it takes another
 * sender to turn it back on.
 */
#include "game/behaviours/switches/AlternatorTouchBlockBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

namespace App {

namespace {

// A flip within this much stepped time of the last is a bounce of the same touch.
constexpr float Debounce = 0.1f;

} // namespace

AlternatorTouchBlockBehaviour::AlternatorTouchBlockBehaviour(std::uint64_t id,
                                                             std::shared_ptr<BehaviourData const> const& data,
                                                             LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

b2BodyDef AlternatorTouchBlockBehaviour::CreateBodyDef()
{
    b2BodyDef def = BoxPhysicsBehaviour::CreateBodyDef();
    // A kinematic body is not moved by gravity or by the hero's weight, yet it still holds him up.
    def.type = b2_kinematicBody;
    return def;
}

void AlternatorTouchBlockBehaviour::OnStart()
{
    BoxPhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    // Without both looks the block stays as it is.
    m_OnAnimation = NeededAnimation(*this, *actor, "on");
    m_OffAnimation = NeededAnimation(*this, *actor, "off");
    m_Mask = GetProperties().GetUInt("AlternationMask", 0);
    // Leaving here also leaves the target list empty; Alternate and OnPostStep make the same
    // check, so the block neither flips nor sends.
    if (!IsWorking()) {
        return;
    }
    if (GetProperties().GetInt("Alternation", 0) != 0) {
        TurnOn();
    } else {
        TurnOff();
    }
    if (LevelTask* level = GetLevel()) {
        m_Targets = CollectAlternationTargets(*level);
    }
}

void AlternatorTouchBlockBehaviour::TurnOn()
{
    m_On = true;
    ShowState();
    SetPhysicsActive(true);
}

void AlternatorTouchBlockBehaviour::TurnOff()
{
    m_On = false;
    ShowState();
    SetPhysicsActive(false);
}

void AlternatorTouchBlockBehaviour::ShowState()
{
    std::shared_ptr<AnimationInstance> const& animation = m_On ? m_OnAnimation : m_OffAnimation;
    if (std::shared_ptr<Actor> actor = GetOwner()) {
        actor->SetCurrentAnimation(animation);
        // The animation needs no null check, because TurnOn and TurnOff are reached only after
        // IsWorking has found both.
        animation->Restart();
    }
}

void AlternatorTouchBlockBehaviour::Alternate(unsigned int mask)
{
    if (!IsWorking() || !AlternationMatches(m_Mask, mask)) {
        return;
    }
    // A flip caused by another sender restarts the debounce as well, so a landing just after it is
    // ignored too.
    m_Timer = 0.0f;
    if (m_On) {
        TurnOff();
    } else {
        TurnOn();
    }
}

void AlternatorTouchBlockBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    BoxPhysicsBehaviour::OnPostSolve(isA, contact);
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B; turning it when the block is B makes it
    // point from the block to the hero in both cases.
    b2Vec2 const normal = isA ? manifold.normal : -manifold.normal;
    // This accepts normals within about 26 degrees of straight up. A side touch has y near 0, and
    // a normal tilted by 30 degrees has 0.87, so neither counts as a landing.
    if (normal.y > 0.9f) {
        m_Touched = true;
    }
}

void AlternatorTouchBlockBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    BoxPhysicsBehaviour::OnPostStep(step);
    m_Timer += step.GetDelta();
    // A landing 0.04 after a flip is dropped, one at 0.12 is taken. m_Timer starts at 0.1 rather
    // than 0, so a landing in the first step can already count.
    if (m_Timer > Debounce && m_Touched && IsWorking()) {
        if (std::shared_ptr<Actor> actor = GetOwner()) {
            actor->PlaySound("switch", 1.0f, 1.0f);
        }
        SendAlternation(m_Targets, m_Mask);
    }
    // The flag is cleared even when nothing was sent, so a touch inside the debounce time is not
    // acted on later. A hero still standing there is noted again by the next solve.
    m_Touched = false;
}

void AlternatorTouchBlockBehaviour::SaveState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::SaveState(scope);
    scope.Set(ZUtil::Keys::on, m_On);
    scope.Set(ZUtil::Keys::mask, m_Mask);
}

void AlternatorTouchBlockBehaviour::RestoreState(SaveStateScope& scope)
{
    BoxPhysicsBehaviour::RestoreState(scope);
    m_On = scope.Get<bool>(ZUtil::Keys::on);
    m_Mask = scope.Get<unsigned int>(ZUtil::Keys::mask);
}

} // namespace App
