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

} // namespace App
