#pragma once

#include "game/objects/BehaviourLookup.h"
#include "game/objects/IObject.h"
#include "game/physics/PhysicsObjectEventListener.h"

#include <memory>

namespace App {

// Mechanisms without a body of their own hear the body of their owner's
// first physics behaviour of kind T: it is started (so its body exists
// whatever the order of the owner's behaviours) and the listener joins it.
// Empty, with nothing joined, when the owner has no such behaviour.
template <typename T>
std::shared_ptr<T> ListenToFirstBody(IObject const& owner, PhysicsObjectEventListener* listener)
{
    std::shared_ptr<T> physics = FirstBehaviourOf<T>(owner);
    if (physics) {
        physics->Start();
        physics->AddListener(listener);
    }
    return physics;
}

} // namespace App
