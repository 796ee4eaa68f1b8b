#include "game/behaviours/player/RuxPlayerBehaviour.h"

#include "game/behaviours/enemies/LaunchSpeed.h"
#include "game/fx/ParticleEffect.h"
#include "game/level/AnimationInstance.h"
#include "game/level/LevelTask.h"
#include "game/physics/CollisionWorld.h"
#include "game/ui/InputHelper.h"

#include <cmath>

namespace App {

RuxPlayerBehaviour::RuxPlayerBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                       LevelTask* level)
    : BoxPhysicsBehaviour(id, data, level)
{
}

RuxPlayerBehaviour::~RuxPlayerBehaviour() = default;

void RuxPlayerBehaviour::OnStart() { BoxPhysicsBehaviour::OnStart(); }
void RuxPlayerBehaviour::SaveState(SaveStateScope& scope) { BoxPhysicsBehaviour::SaveState(scope); }
void RuxPlayerBehaviour::RestoreState(SaveStateScope& scope) { BoxPhysicsBehaviour::RestoreState(scope); }
void RuxPlayerBehaviour::Update(ZUtil::TimeStep const&) {}

float RuxPlayerBehaviour::LaunchSpeedFor(float height) const { return GetLaunchSpeed(height, 0.0f, m_Gravity.y); }

void RuxPlayerBehaviour::Bounce(b2Vec2 const& direction, float minHeight)
{
    m_BouncePending = true;
    m_BounceDirection = direction;
    if (direction.Length() >= b2_epsilon) {
        m_BounceDirection.Normalize();
    }
    m_BounceSpeed = LaunchSpeedFor(std::max(m_JumpHeight + m_JumpHeightBonus, minHeight));
}

void RuxPlayerBehaviour::TrampolineBounce() { m_TrampolinePending = true; }
void RuxPlayerBehaviour::AddSpeedBonus(float bonus) { m_MaxVelocityBonus += bonus; }
void RuxPlayerBehaviour::NotifyMagnet() { m_MagnetPending = true; }
void RuxPlayerBehaviour::ApplyUntoboPotion() { m_UntoboActive = true; }

void RuxPlayerBehaviour::BeginForcedSpeed(float targetSpeed, float rate)
{
    if (m_ForcedSpeedActive) {
        return;
    }
    m_ForcedSpeedActive = true;
    m_ForcedSpeedTarget = targetSpeed;
    m_ForcedSpeedRate = rate;
}

void RuxPlayerBehaviour::CollectCoin() { ++m_CoinsCollected; }
void RuxPlayerBehaviour::CompleteLevel() { m_Won = true; }
void RuxPlayerBehaviour::EnterLevelWarp(std::uint64_t levelId)
{
    m_Warping = true;
    m_WarpTarget = levelId;
}

void RuxPlayerBehaviour::CountJump()
{
    if (m_CountingJumps && m_JumpCount < 999 && !m_EnemyJump) {
        ++m_JumpCount;
    }
}

void RuxPlayerBehaviour::OnEnemyKilled(b2Vec2 const& centre, b2Vec2 const& direction, float extraHeight)
{
    m_EnemyJump = true;
    m_JumpSpeed = LaunchSpeedFor(m_JumpHeight + m_JumpHeightBonus + extraHeight);
    float const x = m_XJumpFactor * direction.x;
    m_ReboundDirection = b2Vec2(x, std::sqrt(1.0f - x * x));
    m_ReboundPending = true;
    m_ReboundCentre = centre;
}

b2BodyDef RuxPlayerBehaviour::CreateBodyDef() { return BoxPhysicsBehaviour::CreateBodyDef(); }
b2Fixture* RuxPlayerBehaviour::CreateFixtures() { return BoxPhysicsBehaviour::CreateFixtures(); }
void RuxPlayerBehaviour::OnPreStep(ZUtil::TimeStep const&) {}
void RuxPlayerBehaviour::OnPostStep(ZUtil::TimeStep const& step) { BoxPhysicsBehaviour::OnPostStep(step); }
void RuxPlayerBehaviour::OnPreSolve(bool, b2Contact*) {}
void RuxPlayerBehaviour::OnPostSolve(bool, b2Contact*) {}

} // namespace App
