/*
 * Splits the end of a level over two physics callbacks: OnPostSolve only notes in m_Touched that
 * the hero landed on top, and OnPostStep acts on it once the sub-step is over. Update later puts
 * the starting animation back when the bounce has run out.
 */
#include "game/behaviours/goals/LevelEndBehaviour.h"

#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"

namespace App {

LevelEndBehaviour::LevelEndBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                     LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

b2BodyDef LevelEndBehaviour::CreateBodyDef()
{
    b2BodyDef def = BoxPhysicsBehaviour::CreateBodyDef();
    // A kinematic body stops dynamic ones but is moved by no force or impact, so a landing hero
    // cannot push the goal.
    def.type = b2_kinematicBody;
    return def;
}

void LevelEndBehaviour::OnStart()
{
    BoxPhysicsBehaviour::OnStart();
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    if (LevelTask* level = GetLevel()) {
        m_Player = level->FindBehaviour<RuxPlayerBehaviour>();
    }
    m_IdleAnimation = actor->GetCurrentAnimation();
    m_BounceAnimation = actor->GetAnimationInstance("bounce", "bounce");
    if (m_BounceAnimation) {
        m_BounceAnimation->SetEndMode(1);
    }
}

void LevelEndBehaviour::OnPostSolve(bool isA, b2Contact* contact)
{
    BoxPhysicsBehaviour::OnPostSolve(isA, contact);
    b2Fixture* other = isA ? contact->GetFixtureB() : contact->GetFixtureA();
    if (dynamic_cast<RuxPlayerBehaviour*>(CollisionWorld::GetPhysicsObject(other->GetBody())) == nullptr) {
        return;
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    // Turned to point from the hero to the goal: the hero is above when it points down.
    b2Vec2 const normal = isA ? -manifold.normal : manifold.normal;
    // Up to 60 degrees from straight down counts as a landing. With the goal as fixture A and the
    // hero on top, Box2D's normal from A to B is (0, 1), turned to (0, -1), which passes; a hit
    // from the side gives a y near 0 and does not.
    if (normal.y <= -0.5f) {
        m_Touched = true;
    }
}

void LevelEndBehaviour::OnPostStep(ZUtil::TimeStep const& step)
{
    BoxPhysicsBehaviour::OnPostStep(step);
    if (!m_Touched) {
        return;
    }
    m_Touched = false;
    std::shared_ptr<Actor> actor = GetOwner();
    if (!actor) {
        return;
    }
    actor->PlaySound("fanfare", 1.0f, 1.0f);
    if (std::shared_ptr<RuxPlayerBehaviour> player = m_Player.lock()) {
        player->CompleteLevel();
    }
    // Box2D does not let a body be switched off while its world is stepping, which is why the
    // landing is only noted in OnPostSolve.
    SetPhysicsActive(false);
    if (m_BounceAnimation) {
        actor->SetCurrentAnimation(m_BounceAnimation);
        m_BounceAnimation->Restart();
    }
}

void LevelEndBehaviour::Update(ZUtil::TimeStep const& ts)
{
    BoxPhysicsBehaviour::Update(ts);
    std::shared_ptr<Actor> actor = GetOwner();
    // An animation that something else has set in the meantime is left alone.
    if (actor && m_BounceAnimation && actor->GetCurrentAnimation() == m_BounceAnimation &&
        m_BounceAnimation->IsAtEnd()) {
        actor->SetCurrentAnimation(m_IdleAnimation);
    }
}

} // namespace App
