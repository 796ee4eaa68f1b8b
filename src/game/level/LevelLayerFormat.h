#pragma once

#include <cstddef>

// One layer record of the level stream, shared by the reader (LevelLayer)
// and the asset writer so that the two cannot drift.
//
// Layout (little-endian, 52 bytes): u64 id; f32 pairs parallax, scroll
// extent and design size; u32 flags clipped, visible and uses design size
// (any non-zero value is true); 8 reserved bytes, read and ignored.
namespace App::LevelLayerFormat {

constexpr std::size_t ReservedSize = 8;
constexpr std::size_t RecordSize = 52;

} // namespace App::LevelLayerFormat
