#pragma once

#include <box2d/box2d.h>

#include <cstdint>

namespace App {

class Properties;

// Box2D category bits used across the game.
namespace CollisionCategory {
// Every ordinary fixture: physics behaviours, box groups, box objects.
inline constexpr std::uint16_t Ordinary = 0x0001;
// The level's geometry and objects that hold their place.
inline constexpr std::uint16_t Fixed = 0x0002;
// The detecting fixtures of oscillating and diagonal movers.
inline constexpr std::uint16_t MoverDetector = 0x0004;
inline constexpr std::uint16_t Player = 0x0008;
inline constexpr std::uint16_t All = 0xFFFF;
} // namespace CollisionCategory

// A filter of the given category whose mask is everything, narrowed by the
// properties "collidePlayer", "collideOscillating" and "collideOther" (each
// an integer, default 1): clearing the first drops the player, the second
// drops movers' detectors, the third keeps only those two.
b2Filter MakeCollisionFilter(std::uint16_t category, Properties const& properties);

} // namespace App
