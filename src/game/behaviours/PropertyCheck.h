#pragma once

#include <cmath>
#include <string>

namespace App {

class IBehaviour;
class IObject;

// Level data that a behaviour cannot use as it stands is reported once, when
// the behaviour starts, in one line naming the object, the behaviour and the
// property, with what the behaviour does instead.
void LogPropertyFix(IBehaviour const& behaviour, IObject const* owner, std::string const& property,
                    std::string const& remedy);

// A finite value stays; NaN and infinities become the fallback, logged.
float CheckFinite(IBehaviour const& behaviour, IObject const* owner, std::string const& property, float value,
                  float fallback);

} // namespace App
