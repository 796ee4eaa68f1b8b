#include "game/behaviours/common/ContactVictims.h"

#include "game/physics/BasePhysicsBehaviour.h"

namespace App {

void HurtOrKill(BasePhysicsBehaviour& toucher)
{
    // Filled in once the player's and the killable enemy's interfaces exist.
    (void)toucher;
}

} // namespace App
