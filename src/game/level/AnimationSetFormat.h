#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The animation-set stream, shared by the reader (AnimationSet, Animation)
// and the asset writer so that the two cannot drift.
//
// Layout (little-endian): 16-byte type identifier; i32 texture count and that
// many texture records; i32 clip count and that many clip records. A clip
// record is its u64 id, its name (u32 length and bytes), an i32 tick rate, a
// u32 frame count and that many 56-byte frames (see AnimationFrame).
namespace App::AnimationSetFormat {

constexpr std::array<unsigned char, 16> TypeIdentifier = {0xa8, 0x60, 0xd1, 0x81, 0x3f, 0x0f, 0x30, 0x4c,
                                                          0x88, 0xa7, 0xd7, 0x6b, 0x1a, 0x5d, 0x47, 0x46};

constexpr char const* WrongTypeMessage = "Supplied file is not an animation set for this platform.";

// A clip with more frames than this is refused before anything is allocated.
constexpr std::uint32_t MaxFrameCount = 0x100000;

constexpr std::size_t FrameRecordSize = 56;

// Sets live in the bundle under their id in unsigned decimal.
constexpr char const* PathFormat = "Media/Anims/%1%.panims";

} // namespace App::AnimationSetFormat
