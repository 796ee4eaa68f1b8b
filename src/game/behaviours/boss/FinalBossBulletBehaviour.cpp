/*
 * Ties a pooled bullet to an optional killable behaviour on its own actor: the link is looked up
 * at start, revived at launch and polled afterwards, so that its death sends the bullet back.
 */
#include "game/behaviours/boss/FinalBossBulletBehaviour.h"

#include "game/behaviours/common/BehaviourLinks.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"

namespace App {

FinalBossBulletBehaviour::FinalBossBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                                   LevelTask* level)
    : PooledBulletBehaviour(id, data, level, Style{})
{
}

void FinalBossBulletBehaviour::OnBulletStart(Actor& owner)
{
    m_Killable = FirstBehaviourOf<KillableEnemyBehaviour>(owner);
}

void FinalBossBulletBehaviour::OnLaunch(Actor& owner, b2Vec2 const& direction)
{
    (void)owner;
    (void)direction;
    if (std::shared_ptr<KillableEnemyBehaviour> killable = m_Killable.lock()) {
        killable->Revive();
    }
}

bool FinalBossBulletBehaviour::ShouldRetire() const
{
    std::shared_ptr<KillableEnemyBehaviour> killable = m_Killable.lock();
    // With no killable behaviour, or one that is gone, this is false.
    return killable && killable->IsDead();
}

void FinalBossBulletBehaviour::RestoreState(SaveStateScope& scope)
{
    PooledBulletBehaviour::RestoreState(scope);
    // Comes after the base restore, so a bullet saved in flight still ends up parked.
    Deactivate();
}

} // namespace App
