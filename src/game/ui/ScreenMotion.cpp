/*
 * Computes the screens' overshooting ease and gathers a layer's objects with the positions their
 * motion is measured from.
 */
#include "game/ui/ScreenMotion.h"

#include "game/level/LevelTask.h"
#include "game/objects/IObject.h"

#include <cmath>

namespace App {

// At p = 0 the sum is 0, and at p = 1 q is 0, which leaves 1. Above 1 q turns negative and pow
// yields NaN.
float ScreenMotion::Overshoot(float p)
{
    float const q = 1.0f - p;
    return (1.0f + 1.2f * q) * (p + std::pow(q, 2.2f) * std::sin(Pi * p * (0.2f + 2.5f * p * p * p)));
}

std::vector<ScreenElement> CollectScreenElements(LevelTask& level, std::shared_ptr<LevelLayer> const& layer)
{
    std::vector<ScreenElement> elements;
    if (!layer) {
        return elements;
    }
    // A copy: starting an object may queue others.
    LevelTask::ObjectList const objects = level.GetObjects();
    for (auto const& object : objects) {
        if (!object || object->GetLayer() != layer) {
            continue;
        }
        // Started first, since a start may move the object and home must be the position after
        // that.
        object->Start();
        elements.push_back(ScreenElement{object, object->GetPosition()});
    }
    return elements;
}

} // namespace App
