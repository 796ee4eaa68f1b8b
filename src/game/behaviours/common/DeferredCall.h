#pragma once

#include "game/objects/IBehaviour.h"
#include "game/objects/IObject.h"
#include "util/TimeStep.h"

#include <functional>
#include <memory>

namespace App {

// A post-step callback that reaches a behaviour only while it lives: it
// holds the behaviour's owner weakly and finds the behaviour among the
// owner's behaviours before calling it, so a behaviour or object destroyed
// in the meantime is skipped.
template <typename B, typename Call>
std::function<void(ZUtil::TimeStep const&)> DeferredCall(std::shared_ptr<IObject> const& owner, B* behaviour,
                                                         Call call)
{
    std::weak_ptr<IObject> const weakOwner = owner;
    IBehaviour const* const identity = behaviour;
    return [weakOwner, identity, behaviour, call](ZUtil::TimeStep const& step) {
        std::shared_ptr<IObject> const live = weakOwner.lock();
        if (!live) {
            return;
        }
        for (std::shared_ptr<IBehaviour> const& candidate : live->GetBehaviours()) {
            if (candidate.get() == identity) {
                call(*behaviour, step);
                return;
            }
        }
    };
}

} // namespace App
