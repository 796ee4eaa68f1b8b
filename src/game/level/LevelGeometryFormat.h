#pragma once

#include <array>
#include <cstdint>

// The collision-geometry block of the level stream, shared by the reader
// (LevelGeometry) and the asset writer.
//
// Layout (little-endian): 16-byte type identifier; i32 polyline count (0 or
// less: none); then each polyline: i32 kind, u32 closed flag (kind 1 only),
// i32 point count n and n points of two i32 in whole pixels.
namespace App::LevelGeometryFormat {

constexpr std::array<unsigned char, 16> TypeIdentifier = {0xab, 0x37, 0xd2, 0xec, 0xb6, 0x12, 0xf2, 0x40,
                                                          0xbe, 0x43, 0xd9, 0xe2, 0x9e, 0x56, 0x0a, 0x24};

// The block shares the level's words for a block of another kind.
constexpr char const* WrongTypeMessage = "Supplied file is not a level for this platform.";

enum Kind : std::int32_t {
    SolidChain = 1, // collides from both sides; a loop when closed
    OneWayStrip = 2 // each segment a walkable top, passable from below
};

// Fixture user data, so that contact handlers can tell the geometry's kinds apart.
constexpr std::uintptr_t SolidChainTag = 1;
constexpr std::uintptr_t OneWayStripTag = 2;

// Points are whole pixels; physics runs at 64 pixels per unit.
constexpr float UnitsPerPixel = 0.015625f;
// A one-way strip reaches this far (8 pixels) below its segment.
constexpr float StripThickness = 0.125f;

} // namespace App::LevelGeometryFormat
