#pragma once

// The story characters of the cutscene tests: an animation set whose first
// clip (id 0, what an actor shows at start) is "standing" and whose second is
// "walking".

#include "assetwriter/AnimationSetWriter.h"

#include <cstdint>
#include <string>

namespace MenuTests {

inline constexpr std::uint64_t CharacterClass = 40;

inline void SaveCharacterArt(std::string const& bundlePath)
{
    AssetWriter::AnimationSetRecord characters;
    characters.clips = {AssetWriter::AnimationClipRecord{0, "standing", 10, {}, {}},
                        AssetWriter::AnimationClipRecord{1, "walking", 10, {}, {}}};
    AssetWriter::SaveAnimationSet(bundlePath, CharacterClass, characters);
}

} // namespace MenuTests
