#pragma once

#include "assetwriter/StreamWriter.h"

#include "game/level/LevelLayerFormat.h"

#include <array>
#include <cstdint>

namespace AssetWriter {

// One layer record of a level stream, as App::LevelLayer reads it. Flags are
// written as given, so any non-zero word can stand for true.
struct LevelLayerRecord {
    std::uint64_t id = 0;
    float parallax[2] = {1.0f, 1.0f};
    float scrollExtent[2] = {0.0f, 0.0f};
    float designSize[2] = {0.0f, 0.0f};
    std::uint32_t clipped = 1;
    std::uint32_t visible = 1;
    std::uint32_t usesDesignSize = 0;
    std::array<unsigned char, App::LevelLayerFormat::ReservedSize> reserved{};
};

void WriteLevelLayer(StreamWriter& out, LevelLayerRecord const& layer);

} // namespace AssetWriter
