#pragma once

#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"

#include <memory>

namespace App {

// The object's first behaviour that is a T, in behaviour order; empty when none is.
template <typename T>
std::shared_ptr<T> FirstBehaviourOf(IObject const& object)
{
    for (auto const& behaviour : object.GetBehaviours()) {
        if (std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(behaviour)) {
            return typed;
        }
    }
    return {};
}

} // namespace App
