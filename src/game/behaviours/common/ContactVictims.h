#pragma once

namespace App {

class BasePhysicsBehaviour;

// What deadly things do to an actor whose body touches them: the first
// enemy affector of its owner (the player, the helper bird) is hurt, else
// the first killable enemy is killed (unless killEnemies is false); an owner
// with neither is left alone. Both only record or queue, so this may run
// inside the world step.
void HurtOrKill(BasePhysicsBehaviour& toucher, bool killEnemies = true);

} // namespace App
