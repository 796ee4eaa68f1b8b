#pragma once

#include "util/MathUtil.h"

#include <box2d/box2d.h>

#include <memory>
#include <vector>

namespace App {

class IObject;
class LevelLayer;
class LevelTask;

namespace ScreenMotion {

using ZUtil::Pi;

inline float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
inline float Lerp(float a, float b, float s) { return b * s + a * (1.0f - s); }
// Exactly a for s <= 0 (and for NaN), exactly b for s >= 1, Lerp between.
inline float LerpClamped(float a, float b, float s)
{
    if (!(s > 0.0f)) {
        return a;
    }
    return s >= 1.0f ? b : Lerp(a, b, s);
}

// The screens' springy ease: rises from 0, overshoots to about 1.084 near
// p = 0.58, dips below 1 and settles at 1. Meant for 0 < p < 1; callers take
// the ends exactly.
float Overshoot(float p);

} // namespace ScreenMotion

// An object of a screen's layer and where the level placed it.
struct ScreenElement {
    std::weak_ptr<IObject> object;
    b2Vec2 home;
};

// Every live object of the level that lies on the layer, started, with its
// position as home, in the level's order.
std::vector<ScreenElement> CollectScreenElements(LevelTask& level, std::shared_ptr<LevelLayer> const& layer);

} // namespace App
