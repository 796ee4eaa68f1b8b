#include "game/level/AnimationSetCache.h"

#include "game/level/AnimationSet.h"
#include "game/level/AnimationSetFormat.h"

#include <boost/format.hpp>

namespace App {

std::shared_ptr<AnimationSet> AnimationSetCache::Get(std::uint64_t id)
{
    std::weak_ptr<AnimationSet>& entry = m_Sets[id];
    if (auto set = entry.lock()) {
        return set;
    }
    auto set = std::make_shared<AnimationSet>((boost::format(AnimationSetFormat::PathFormat) % id).str());
    entry = set;
    return set;
}

} // namespace App
