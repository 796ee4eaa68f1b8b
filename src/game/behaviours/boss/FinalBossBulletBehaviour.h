#pragma once

#include "game/behaviours/enemies/PooledBulletBehaviour.h"

namespace App {

class KillableEnemyBehaviour;

// The final boss's pooled bullet: drawn just in front of the hand that fires
// it, brought back to life when fired when it can be killed, and back in the
// pool as soon as the player has killed it. A restore always parks it.
class FinalBossBulletBehaviour : public PooledBulletBehaviour {
public:
    FinalBossBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    void RestoreState(SaveStateScope& scope) override;

protected:
    void OnBulletStart(Actor& owner) override;
    void OnLaunch(Actor& owner, b2Vec2 const& direction) override;
    bool ShouldRetire() const override;

private:
    std::weak_ptr<KillableEnemyBehaviour> m_Killable;
};

} // namespace App
