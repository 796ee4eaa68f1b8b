#pragma once

#include <box2d/box2d.h>

namespace App {

class Properties;

// A body's extent in pixels relative to its owner's position, unrotated.
struct PhysicsRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    // The owner's half size, each edge moved by "adjustLeft", "adjustBottom",
    // "adjustRight" and "adjustTop" (pixels, default 0; positive moves right or up).
    static PhysicsRect FromHalfSize(b2Vec2 const& halfSize, Properties const& properties);

    // Metres, body coordinates.
    b2Vec2 GetCentre() const;
    b2Vec2 GetHalfExtents() const;
    // An unturned box over the rect.
    b2PolygonShape MakeBoxShape() const;
};

} // namespace App
