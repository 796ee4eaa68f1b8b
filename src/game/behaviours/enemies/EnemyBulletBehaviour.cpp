#include "game/behaviours/enemies/EnemyBulletBehaviour.h"

#include "util/Properties.h"

#include <cmath>

namespace App {

namespace {

PooledBulletBehaviour::Style EnemyBulletStyle()
{
    PooledBulletBehaviour::Style style;
    // Only the picture turns to the flight direction; the body keeps its angle.
    style.followRotation = false;
    style.zFromSource = -1;
    // Half a view beyond every edge: well out of sight before the slot is
    // freed, and only once the shot is no longer on its way into view.
    style.viewMargin = 0.5f;
    style.parkOnlyWhenLeaving = true;
    return style;
}

} // namespace

EnemyBulletBehaviour::EnemyBulletBehaviour(std::uint64_t id, std::shared_ptr<BehaviourData const> const& data,
                                           LevelTask* level)
    : PooledBulletBehaviour(id, data, level, EnemyBulletStyle())
{
}

void EnemyBulletBehaviour::OnBulletStart(Actor& owner)
{
    (void)owner;
    m_WillRotate = GetProperties().GetInt("willRotate", 0) != 0;
}

void EnemyBulletBehaviour::OnLaunch(Actor& owner, b2Vec2 const& direction)
{
    if (m_WillRotate) {
        owner.SetAngle(std::atan2(direction.y, direction.x));
    }
}

} // namespace App
