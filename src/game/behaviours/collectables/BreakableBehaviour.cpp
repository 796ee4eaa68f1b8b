/*
 * Counts damage on a solid actor and breaks it once the damage reaches its hit points. OnStart
 * attaches this listener to the actor's physics behaviour, whose step events drive the rest:
 * OnPreStep empties the pending damage, OnPostSolve adds to it for contacts that count, and
 * OnPostStep turns the sum into damage, immunity, a new frame and perhaps a call to Break. The
 * split keeps changes to the body out of the solver's callbacks. m_State is 0 until Break sets it
 * to 1, which closes the block to further hits.
 */
#include "game/behaviours/collectables/BreakableBehaviour.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/common/ContactFixtures.h"
#include "game/behaviours/common/IKillableEnemyAffector.h"
#include "game/level/AnimationInstance.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"

#include "util/MathUtil.h"
#include "util/Properties.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <algorithm>

namespace App {

namespace Keys = ZUtil::Keys;

namespace {
// The hitter lies within about 25.8 degrees of straight below the block.
constexpr float BottomHitNormal = -0.9f;

// Whether the clip's start and end show the same frame: the frames point
// into the clip, so one frame throughout has one address.
bool HasOneFrame(AnimationInstance& clip)
{
    // Leaves the clip at its end, so the caller has to set the time again; OnStart does so through
    // ShowDamage.
    clip.SetTime(0.0f);
    float const* const first = clip.GetCurrentFrame().texCoords;
    clip.SetTime(clip.GetEndTime());
    return clip.GetCurrentFrame().texCoords == first;
}
} // namespace

BreakableBehaviour::BreakableBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void BreakableBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics = actor ? FirstBehaviourOf<BasePhysicsBehaviour>(*actor) : nullptr;
    if (!physics) {
        if (actor) {
            LogMissing(*this, *actor, "no physics behaviour; it cannot be hit");
        }
        return;
    }
    physics->Start();
    physics->AddListener(this);
    // Held weakly, so later uses lock it first and do nothing to a body that is gone.
    m_Physics = physics;
    m_Effect = ResolveNamedBurst(*this, *actor, "explosionActor", actor->GetZIndex(), true);
    m_Damage = 0;
    m_HitPoints = GetProperties().GetInt("hp", 0);
    m_BottomHitDamage = GetProperties().GetInt("hpOnBottomHit", 0);
    m_OtherHitDamage = GetProperties().GetInt("hpOnOtherHit", 0);
    m_DamageAnimation = actor->GetCurrentAnimation();
    // Each stage of damage shows a later frame of the clip the actor starts with.
    if (m_HitPoints > 1 && (!m_DamageAnimation || HasOneFrame(*m_DamageAnimation))) {
        LogMissing(*this, *actor, "the clip it starts with has a single frame; its damage does not show");
    }
    if (m_DamageAnimation) {
        // At speed zero the clip's time stands still between calls of ShowDamage, which lets it
        // serve as a gauge.
        m_DamageAnimation->SetSpeed(0.0f);
        m_DamageAnimation->SetEndMode(AnimationInstance::Stop);
        ShowDamage();
    }
}

// The gauge runs from the first frame (no damage) to the end (one hit from
// breaking). A block of one hit point or fewer has no steps in between: it
// shows the start until its damage reaches its hit points.
void BreakableBehaviour::ShowDamage()
{
    if (!m_DamageAnimation) {
        return;
    }
    float fraction = 0.0f;
    if (m_HitPoints > 1) {
        // With 3 hit points, damage 1 gives 1/2 and shows the middle of the clip, damage 2 gives
        // its end, and damage 3 gives 1.5, which the clamp below brings back to 1.
        fraction = static_cast<float>(m_Damage) / static_cast<float>(m_HitPoints - 1);
    } else if (m_Damage >= m_HitPoints && m_Damage > 0) {
        fraction = 1.0f;
    }
    m_DamageAnimation->SetTime(m_DamageAnimation->GetEndTime() * std::clamp(fraction, 0.0f, 1.0f));
}

void BreakableBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    m_Pending = 0;
    // The countdown may end below zero, hence the tests with > 0. With steps of 0.1 s, 0.25 runs
    // to 0.15, 0.05 and -0.05, so the third step after a hit can do damage again.
    if (m_Immunity > 0.0f) {
        m_Immunity -= step.GetDelta();
    }
}

void BreakableBehaviour::OnPostSolve(bool side, b2Contact* contact)
{
    std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock();
    if (m_State != 0 || m_Immunity > 0.0f || !physics) {
        return;
    }
    b2Fixture* own = OwnFixture(side, contact);
    b2Fixture* other = OtherFixture(side, contact);
    if (own != physics->GetFixture()
        || dynamic_cast<IKillableEnemyAffector*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B; it is flipped when side is false so that
    // it points from the block to the hitter. A hitter straight below gives -1, one level with the
    // block about 0.
    float const towardHitterY = side ? manifold.normal.y : -manifold.normal.y;
    // Contacts of one step add up, because immunity starts only in OnPostStep: two bottom hits
    // worth 1 each cost 2.
    m_Pending = ZUtil::SaturatingAdd(m_Pending, towardHitterY < BottomHitNormal ? m_BottomHitDamage : m_OtherHitDamage);
}

void BreakableBehaviour::OnPostStep(ZUtil::TimeStep const&)
{
    // A sum of zero or less is dropped, so such hits neither repair the block nor start the
    // immunity.
    if (m_Pending < 1) {
        m_Pending = 0;
        return;
    }
    m_Immunity = ImmunityTime;
    m_Damage = ZUtil::SaturatingAdd(m_Damage, m_Pending);
    m_Pending = 0;
    ShowDamage();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    if (m_Damage < m_HitPoints) {
        actor->PlaySound("smallexplosion", 1.0f, 1.0f);
    } else {
        Break(*actor);
    }
}

void BreakableBehaviour::Break(Actor& actor)
{
    if (std::shared_ptr<BasePhysicsBehaviour> physics = m_Physics.lock()) {
        physics->SetPhysicsActive(false);
    }
    actor.SetVisible(false);
    BurstAt(m_Effect, actor.GetPosition());
    m_State = 1;
    actor.PlaySound("enemyexplosion", 1.0f, 1.0f);
}

void BreakableBehaviour::SaveState(SaveStateScope& scope)
{
    // Pending damage is left out because OnPreStep clears it before new contacts count. The hit
    // points are included, so a restore replaces the value OnStart read from the properties.
    scope.Set(Keys::st8, m_State);
    scope.Set(Keys::hImm, m_Immunity);
    scope.Set(Keys::hpts, m_Damage);
    scope.Set(Keys::up_hth, m_HitPoints);
}

void BreakableBehaviour::RestoreState(SaveStateScope& scope)
{
    m_State = scope.Get<int>(Keys::st8);
    m_Immunity = scope.Get<float>(Keys::hImm);
    m_Damage = scope.Get<int>(Keys::hpts);
    m_HitPoints = scope.Get<int>(Keys::up_hth);
}

} // namespace App
