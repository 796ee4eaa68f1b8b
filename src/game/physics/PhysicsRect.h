#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <string>

namespace App {

class Properties;

// A body's extent in pixels relative to its owner's position, unrotated.
struct PhysicsRect {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    // Half the smallest side Box2D takes for a shape, in pixels.
    static constexpr float MinimumHalfExtent = 0.5f * b2_linearSlop * 64.0f;

    // The owner's half size, each edge moved by "adjustLeft", "adjustBottom",
    // "adjustRight" and "adjustTop" (pixels, default 0; positive moves right or up).
    // Level data: a NaN adjustment counts as 0, and a side smaller than
    // Box2D takes (zero, or turned inside out) is held at the smallest about
    // its centre, one beyond 2e5 pixels at that, and a centre moved further
    // from the owner than 256 of its half sides is held there, each with a
    // log line naming the object and its behaviour.
    static PhysicsRect FromHalfSize(b2Vec2 const& halfSize, Properties const& properties, std::uint64_t objectId,
                                    std::string const& behaviour);

    // Holds each side within twice MinimumHalfExtent and 2e5 pixels about its
    // centre; true when a side was changed.
    bool HoldToMinimumSize();

    // Metres, body coordinates.
    b2Vec2 GetCentre() const;
    b2Vec2 GetHalfExtents() const;
    // An unturned box over the rect.
    b2PolygonShape MakeBoxShape() const;
};

} // namespace App
