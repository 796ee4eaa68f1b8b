#pragma once

#include <box2d/box2d.h>

namespace App {

// The part of a shape below a horizontal water line (world y, metres; the
// water lies below it): its area and the centroid of that area in world
// coordinates.
struct SubmergedPart {
    float area = 0.0f;
    b2Vec2 centroid{0.0f, 0.0f};
};

SubmergedPart SubmergedPolygon(b2PolygonShape const& polygon, b2Transform const& transform, float waterLine);
SubmergedPart SubmergedCircle(b2CircleShape const& circle, b2Transform const& transform, float waterLine);
// Polygons and circles; any other shape has nothing under water.
SubmergedPart SubmergedFixture(b2Fixture const& fixture, float waterLine);

} // namespace App
