#pragma once

#include "assetwriter/StreamWriter.h"
#include "assetwriter/TextureWriter.h"

#include "game/level/Animation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AssetWriter {

// One clip as the game reads it.
struct AnimationClipRecord {
    std::uint64_t id = 0;
    std::string name;
    std::int32_t ticksPerSecond = 10;
    std::vector<App::AnimationFrame> frames;
    // Written in place of frames.size() when set, for damaged records.
    std::optional<std::uint32_t> frameCount;
};

// One animation-set file: its textures, then its clips.
struct AnimationSetRecord {
    std::vector<TextureRecord> textures;
    std::vector<AnimationClipRecord> clips;
    // Written in place of the list sizes when set.
    std::optional<std::int32_t> textureCount;
    std::optional<std::int32_t> clipCount;
};

// A frame showing the whole of texture `textureIndex` over the whole box.
App::AnimationFrame FullFrame(std::int32_t textureIndex, std::uint32_t duration);

// Appends one clip record; frames are written field by field, little-endian.
void WriteAnimationClip(StreamWriter& out, AnimationClipRecord const& clip);
// Appends a whole set: type identifier, textures, clips.
void WriteAnimationSet(StreamWriter& out, AnimationSetRecord const& set);

// Where the game looks for set `id` under a bundle folder.
std::string AnimationSetPath(std::string const& bundle, std::uint64_t id);
// Writes the set gzip-compressed at AnimationSetPath, making the folders.
void SaveAnimationSet(std::string const& bundle, std::uint64_t id, AnimationSetRecord const& set);

} // namespace AssetWriter
