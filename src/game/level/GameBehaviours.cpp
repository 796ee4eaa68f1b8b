#include "game/level/BehaviourRegistry.h"

namespace App {

// One line per behaviour class, registered under the name level data uses:
//     registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
// Each class lands with its registration.
void RegisterGameBehaviours(BehaviourRegistry& registry) { (void)registry; }

} // namespace App
