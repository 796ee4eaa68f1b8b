#pragma once

#include "util/Exceptions.h"

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class AnimationSet;

// An animation set that cannot be read (missing, damaged, not a regular
// file): the game's data is broken. The message names the set's file and says
// why. Whoever needs the set ends the run on it rather than going on without
// it (a screen without its focus frame, a level without its hero).
class AnimationSetUnreadableException : public ZUtil::NeededFileUnreadableException {
public:
    using ZUtil::NeededFileUnreadableException::NeededFileUnreadableException;
};

// The level's animation sets by id. It holds them weakly: a set lives as
// long as some object holds it, and one asked for after its last holder let
// go is read again.
class AnimationSetCache {
public:
    // The live set with this id, or the set read from
    // "Media/Anims/<id>.panims" in the bundle. A missing or damaged file
    // throws AnimationSetUnreadableException naming that file and the
    // reader's fault; the next call tries the file again.
    std::shared_ptr<AnimationSet> Get(std::uint64_t id);

private:
    std::map<std::uint64_t, std::weak_ptr<AnimationSet>> m_Sets;
};

} // namespace App
