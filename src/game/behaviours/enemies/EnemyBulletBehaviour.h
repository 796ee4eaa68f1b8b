#pragma once

#include "game/behaviours/enemies/PooledBulletBehaviour.h"

namespace App {

// A turret's pooled bullet: drawn just behind its shooter, optionally turned
// to its flight direction ("willRotate"); a restore keeps it in flight as saved.
class EnemyBulletBehaviour : public PooledBulletBehaviour {
public:
    EnemyBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data, LevelTask* level);

    bool WillRotate() const { return m_WillRotate; }

protected:
    void OnBulletStart(Actor& owner) override;
    void OnLaunch(Actor& owner, b2Vec2 const& direction) override;

private:
    bool m_WillRotate = false;
};

} // namespace App
