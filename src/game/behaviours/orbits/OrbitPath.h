#pragma once

#include <box2d/box2d.h>

#include <string>

namespace App {

class IBehaviour;
class IObject;

// A circle run at constant angular speed: at time t the angle is
// startAngle + t x 360 / period degrees, from +x towards +y.
struct OrbitPath {
    float radius = 100.0f;
    float period = 1.0f;
    float startAngle = 0.0f;

    // A path of period 0 stands still at its start angle rather than turning
    // infinitely fast.
    b2Vec2 PointAt(b2Vec2 const& centre, float time) const;

    // A period of 0 or a value that is not a number cannot be run: one log
    // line names the object, behaviour and property, and a safe value is used.
    void CheckData(IBehaviour const& behaviour, IObject const& owner);
};

} // namespace App
