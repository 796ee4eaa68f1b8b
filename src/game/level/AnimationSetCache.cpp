#include "game/level/AnimationSetCache.h"

#include "game/level/AnimationSet.h"
#include "game/level/AnimationSetFormat.h"

#include "util/Exceptions.h"

#include <boost/format.hpp>

#include <ios>

namespace App {

namespace {

// A reader's fault says what went wrong but not in which file; the level or
// object that asked for the set only knows its id.
[[noreturn]] void RefuseSet(std::string const& path, std::exception const& problem)
{
    std::string const file = AnimationSet::FileOf(path);
    throw AnimationSetUnreadableException(
        (boost::format("Animation set \"%1%\" could not be loaded: %2%") % file % ZUtil::ReasonOf(problem, file)).str());
}

} // namespace

std::shared_ptr<AnimationSet> AnimationSetCache::Get(std::uint64_t id)
{
    std::weak_ptr<AnimationSet>& entry = m_Sets[id];
    if (auto set = entry.lock()) {
        return set;
    }
    std::string const path = (boost::format(AnimationSetFormat::PathFormat) % id).str();
    std::shared_ptr<AnimationSet> set;
    try {
        set = std::make_shared<AnimationSet>(path);
    } catch (ZUtil::DataException const& e) {
        RefuseSet(path, e);
    } catch (ZUtil::NotSupportedException const& e) {
        RefuseSet(path, e);
    } catch (std::ios_base::failure const& e) {
        RefuseSet(path, e);
    }
    entry = set;
    return set;
}

} // namespace App
