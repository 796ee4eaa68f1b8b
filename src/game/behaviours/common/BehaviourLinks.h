#pragma once

#include "game/behaviours/common/BehaviourChecks.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourLookup.h"
#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"
#include "game/physics/BasePhysicsBehaviour.h"
#include "game/physics/BodyListening.h"

#include <memory>
#include <vector>

namespace App {

// A weak link to a behaviour from its own code, taken from the owner that
// shares it; deferred work holds this instead of the raw pointer.
template <typename T>
std::weak_ptr<T> WeakSelf(IObject const& owner, T const* self)
{
    for (auto const& behaviour : owner.GetBehaviours()) {
        if (behaviour.get() == static_cast<IBehaviour const*>(self)) {
            return std::dynamic_pointer_cast<T>(behaviour);
        }
    }
    return {};
}

// Appends every live object of the level made from the template dataId that
// is a T, in the level's order; objects still pending are not searched.
template <typename T>
void FindObjectsByDataId(LevelTask const& level, std::uint64_t dataId, std::vector<std::shared_ptr<T>>& out)
{
    for (auto const& object : level.GetObjects()) {
        if (object->GetDataId() != dataId) {
            continue;
        }
        if (auto match = std::dynamic_pointer_cast<T>(object)) {
            out.push_back(match);
        }
    }
}

} // namespace App
