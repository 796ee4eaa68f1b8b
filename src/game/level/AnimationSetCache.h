#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace App {

class AnimationSet;

// The level's animation sets by id. It holds them weakly: a set lives as
// long as some object holds it, and one asked for after its last holder let
// go is read again.
class AnimationSetCache {
public:
    // The live set with this id, or the set read from
    // "Media/Anims/<id>.panims" in the bundle. A missing or damaged file
    // throws ZUtil::InvalidDataException naming that path and the reader's
    // fault; the next call tries the file again.
    std::shared_ptr<AnimationSet> Get(std::uint64_t id);

private:
    std::map<std::uint64_t, std::weak_ptr<AnimationSet>> m_Sets;
};

} // namespace App
