#pragma once

#include <array>
#include <cstdint>

// The level stream, shared by the reader (LevelTask) and the asset writer so
// that the two cannot drift.
//
// Layout (little-endian): 16-byte type identifier; f32 width and height;
// u64 level id; the level's string map; i32 layer count and that many layer
// records (LevelLayerFormat.h); the backdrop block (LevelBackdropFormat.h);
// the collision-geometry block (LevelGeometryFormat.h); i32 object count and
// that many entries, each an object record followed by its u64 layer id.
// Counts with the top bit set read as none.
namespace App::LevelFormat {

constexpr std::array<unsigned char, 16> TypeIdentifier = {0xb4, 0x59, 0x77, 0xa9, 0xa4, 0xa9, 0xac, 0x48,
                                                          0x91, 0x4c, 0x49, 0xc6, 0x91, 0xb3, 0x01, 0x6e};

constexpr char const* WrongTypeMessage = "Supplied file is not a level for this platform.";

// Levels live in the bundle under this folder, by the file name the project gives.
constexpr char const* Folder = "/Media/Levels/";

} // namespace App::LevelFormat
