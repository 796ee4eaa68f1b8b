/*
 * Binds a behaviour to its owner's physics behaviour at start, by one of two routes picked from
 * what the caller needs, and logs when the chosen route finds nothing.
 */
#include "game/behaviours/common/OwnerPhysics.h"

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/behaviours/common/MoverHelpers.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/BodyListening.h"

namespace App {

std::shared_ptr<BasePhysicsBehaviour> OwnerPhysics(IObject const* owner, IBehaviour const& behaviour,
                                                   PhysicsObjectEventListener& listener, BodyNeed need,
                                                   std::string const& missing)
{
    if (!owner) {
        return nullptr;
    }
    std::shared_ptr<BasePhysicsBehaviour> physics = need == BodyNeed::WithBody
                                                        ? MoverHelpers::BindPhysics(*owner, listener)
                                                        : ListenToFirstBody<BasePhysicsBehaviour>(*owner, &listener);
    // With WithBody this also covers a physics behaviour that exists but made no body, so the
    // caller's text has to fit both cases.
    if (!physics) {
        LogMissing(behaviour, *owner, missing);
    }
    return physics;
}

} // namespace App
