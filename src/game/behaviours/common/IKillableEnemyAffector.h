#pragma once

#include <box2d/box2d.h>

namespace App {

// What a killable enemy tells the body that touched it. Both calls come from
// inside the physics step: an affector only records what it hears and acts
// after the step.
class IKillableEnemyAffector {
public:
    IKillableEnemyAffector() = default;
    virtual ~IKillableEnemyAffector() = default;

    // The affector landed on the enemy and killed it. contactPoint is in world
    // pixels; jumpBoost is the enemy's extra rebound height in pixels.
    virtual void OnEnemyKilled(b2Vec2 const& contactPoint, b2Vec2 const& reboundDirection, float jumpBoost) = 0;
    // The affector touched something deadly without killing it.
    virtual void OnHitByEnemy() = 0;
};

} // namespace App
