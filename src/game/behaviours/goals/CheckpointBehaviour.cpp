/*
 * Arms and fires a restart point from two triggers that share m_State: a sensor contact with the
 * hero, and a test in each sub-step for a hero who crosses the column without touching it. Both
 * end in Fire, which resets the level's checkpoints, marks this one and asks the level for a
 * snapshot. OnStart has to bind the player and the animations first; without a physics behaviour
 * it returns early, so the pass test finds no player and does nothing.
 */
#include "game/behaviours/goals/CheckpointBehaviour.h"

#include "game/behaviours/common/OwnerPhysics.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/HUDController.h"

#include <cmath>
#include <vector>

namespace App {

CheckpointBehaviour::CheckpointBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                         LevelTask* level)
    : Behaviour<Actor>(id, data), m_Level(level)
{
}

void CheckpointBehaviour::OnStart()
{
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<BasePhysicsBehaviour> physics =
        OwnerPhysics(actor.get(), *this, *this, BodyNeed::AnyPhysics, "no physics behaviour; it stays inert");
    if (!physics) {
        return;
    }
    // A Box2D sensor reports contacts but gives no collision response, so the hero runs through
    // the checkpoint and OnBeginContact is still called.
    if (b2Fixture* fixture = physics->GetFixture()) {
        fixture->SetSensor(true);
    }
    m_Physics = physics;
    if (m_Level != nullptr) {
        m_Player = m_Level->FindBehaviour<RuxPlayerBehaviour>();
    }
    // Taken before the "initial" branch can switch animations, or Deactivate would later bring
    // back the save animation as the idle look.
    m_IdleAnimation = actor->GetCurrentAnimation();
    m_SaveAnimation = actor->GetAnimationInstance("save", "save");
    if (m_SaveAnimation) {
        m_SaveAnimation->SetEndMode(1);
    }
    // A checkpoint with "initial" set starts as fired without going through Fire: no sound, no
    // snapshot, and the animation goes straight to its end.
    if (GetProperties().GetInt("initial", 0) != 0) {
        m_State = Fired;
        // Without a "save" animation the checkpoint keeps what it shows.
        if (m_SaveAnimation) {
            actor->SetCurrentAnimation(m_SaveAnimation);
            m_SaveAnimation->SetTime(m_SaveAnimation->GetEndTime());
        }
    }
    m_ReactivateDistanceX = GetProperties().GetFloat("reactivateDistX", 240.0f);
    m_ReactivateDistanceY = GetProperties().GetFloat("reactivateDistY", 160.0f);
    if (m_Level != nullptr) {
        m_Hud = m_Level->FindBehaviour<HUDController>();
    }
}

void CheckpointBehaviour::Deactivate()
{
    if (std::shared_ptr<Actor> actor = GetOwner(); actor && m_IdleAnimation) {
        actor->SetCurrentAnimation(m_IdleAnimation);
    }
    m_State = Armed;
}

void CheckpointBehaviour::OnPreStep(ZUtil::TimeStep const& step)
{
    (void)step;
    std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock();
    std::shared_ptr<Actor> actor = GetOwner();
    std::shared_ptr<Actor> hero = player ? player->GetActor() : nullptr;
    if (!actor || !hero) {
        return;
    }
    b2Vec2 const k = actor->GetPosition();
    b2Vec2 const p = hero->GetPosition();
    if (m_State == Fired) {
        // Leaving the range on one axis is enough: with the defaults, 241 across re-arms it even
        // at the same height, while 240 does not.
        if (std::fabs(k.x - p.x) > m_ReactivateDistanceX || std::fabs(k.y - p.y) > m_ReactivateDistanceY) {
            m_State = Armed;
        }
    }
    // A bounce can carry the hero over the flag without touching it: the pass
    // counts all the same.
    if (HeroPassed(k, p) && m_State == Armed && !player->IsDead()) {
        Fire();
    }
}

// The caller evaluates this before it tests m_State, so the stored offset stays current while the
// checkpoint is fired. Tested the other way round, the first call after re-arming would compare
// with an old position.
bool CheckpointBehaviour::HeroPassed(b2Vec2 const& checkpoint, b2Vec2 const& hero)
{
    // Farther in one sub-step than any run or launch goes: a restore or a
    // warp moved the hero, which passes nothing.
    constexpr float LongestStep = 64.0f;
    float const offset = hero.x - checkpoint.x;
    bool const known = m_HeroSideKnown;
    float const was = m_HeroOffsetX;
    m_HeroSideKnown = true;
    m_HeroOffsetX = offset;
    std::shared_ptr<Actor> actor = GetOwner();
    float const foot = checkpoint.y - (actor ? actor->GetHalfSize().y : 0.0f);
    // With a checkpoint at y 100, a half height of 20 and the default reach of 160, the hero
    // counts from 80 up to 260.
    bool const above = hero.y >= foot && hero.y - checkpoint.y <= m_ReactivateDistanceY;
    // An offset of exactly 0 belongs to the right-hand side: -3 to 0 is a crossing, and 0 to 4
    // afterwards is not a second one.
    bool const crossed = (was < 0.0f) != (offset < 0.0f);
    return known && above && crossed && std::fabs(offset - was) <= LongestStep;
}

void CheckpointBehaviour::OnBeginContact(bool isA, b2Contact* contact)
{
    if (m_State != Armed || m_Level == nullptr) {
        return;
    }
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    Fire();
}

void CheckpointBehaviour::Fire()
{
    if (m_Level == nullptr) {
        return;
    }
    if (std::shared_ptr<HUDController> hud = m_Hud.lock(); hud && hud->IsRestoring()) {
        return;
    }
    std::vector<std::weak_ptr<CheckpointBehaviour>> checkpoints;
    m_Level->FindBehaviours(checkpoints);
    for (auto const& weak : checkpoints) {
        if (auto checkpoint = weak.lock()) {
            checkpoint->Deactivate();
        }
    }
    // Deactivating every checkpoint covers this one even when it is not yet
    // in the level's list.
    Deactivate();
    // Set after the resets, which leave this one Armed, and before the request, so that the
    // snapshot records it as fired.
    m_State = Fired;
    std::shared_ptr<Actor> actor = GetOwner();
    if (actor) {
        actor->PlaySound("checkpointSave", 1.0f, 1.0f);
    }
    m_Level->RequestSaveState();
    // Without a "save" animation the checkpoint keeps drawing what it shows.
    if (actor && m_SaveAnimation) {
        actor->SetCurrentAnimation(m_SaveAnimation);
        m_SaveAnimation->Restart();
    }
}

void CheckpointBehaviour::SaveState(SaveStateScope& scope)
{
    scope.Set(ZUtil::Keys::st8, m_State);
}

void CheckpointBehaviour::RestoreState(SaveStateScope& scope)
{
    m_State = scope.Get<int>(ZUtil::Keys::st8);
    // The restored hero stands elsewhere: where it was before is no pass.
    m_HeroSideKnown = false;
    if (m_State == Fired && m_SaveAnimation) {
        m_SaveAnimation->SetTime(m_SaveAnimation->GetEndTime());
    }
}

} // namespace App
