#pragma once

#include "game/behaviours/common/BehaviourChecks.h"

#include <cmath>
#include <string>

namespace App {

class IBehaviour;
class IObject;

// A finite value stays; NaN and infinities become the fallback, logged.
float CheckFinite(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                  float fallback);

// Distances, speeds and heights that move bodies stay within this many
// pixels (or pixels a second): far beyond any level, small enough that
// positions and velocities stay finite in Box2D.
inline constexpr float MaxWorldPixels = 1.0e6f;

// The value within +-MaxWorldPixels: NaN gives the fallback, a value beyond
// (infinities included) the nearer limit, logged.
float BoundWorldValue(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                      float fallback);

// The behaviour's float property within +-MaxWorldPixels: NaN or a missing
// value gives the fallback, a value beyond the nearer limit, logged.
float WorldProperty(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    float fallback);

} // namespace App
