/*
 * Measures how much of a Box2D fixture lies below a horizontal water line, and where the centre of
 * that part is. SubmergedFixture picks the polygon or circle calculation by shape type; both work
 * in metres and return the centroid in world coordinates. An area of zero means dry, and the
 * centroid then carries no meaning. No state is kept between calls.
 */
#include "game/behaviours/environment/Buoyancy.h"

#include "util/MathUtil.h"

#include <cmath>

namespace App {

namespace {

using ZUtil::Pi;

SubmergedPart WholePolygon(b2PolygonShape const& polygon, b2Transform const& transform)
{
    b2MassData mass;
    // With a density of 1 the mass equals the area.
    polygon.ComputeMass(&mass, 1.0f);
    return SubmergedPart{mass.mass, b2Mul(transform, mass.center)};
}

} // namespace

SubmergedPart SubmergedPolygon(b2PolygonShape const& polygon, b2Transform const& transform, float waterLine)
{
    int const n = polygon.m_count;
    if (n < 3) {
        return {};
    }
    // The water line in the shape's frame: a vertex's depth is its world
    // height above the line.
    float const sine = transform.q.s;
    float const cosine = transform.q.c;
    float const offset = waterLine - transform.p.y;
    float depths[b2_maxPolygonVertices];
    bool wasUnder = false;
    int entry = -1;
    int exit = -1;
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        b2Vec2 const& v = polygon.m_vertices[i];
        depths[i] = v.x * sine + v.y * cosine - offset;
        // A vertex on the line counts as dry. The two ends of a crossed edge therefore have
        // different depths, and the division in the crossing lambda cannot be by zero.
        bool const under = depths[i] < -b2_epsilon;
        if (i > 0) {
            if (under && !wasUnder) {
                entry = i - 1;
                ++crossings;
            } else if (!under && wasUnder) {
                exit = i - 1;
                ++crossings;
            }
        }
        wasUnder = under;
    }
    // The loop skips the closing edge from the last vertex to the first. No crossing means all
    // vertices lie on one side; a single one means the closing edge holds the other.
    if (crossings == 0) {
        return wasUnder ? WholePolygon(polygon, transform) : SubmergedPart{};
    }
    if (crossings == 1) {
        if (entry == -1) {
            entry = n - 1;
        } else {
            exit = n - 1;
        }
    }
    auto const crossing = [&](int index) {
        int const next = (index + 1) % n;
        // Depths of 1 and -3 give t = 0.25, a quarter of the way along the edge.
        float const t = -depths[index] / (depths[next] - depths[index]);
        return polygon.m_vertices[index] + t * (polygon.m_vertices[next] - polygon.m_vertices[index]);
    };
    b2Vec2 const entryPoint = crossing(entry);
    b2Vec2 const exitPoint = crossing(exit);
    int const stop = (exit + 1) % n;
    int i = (entry + 1) % n;
    b2Vec2 p2 = polygon.m_vertices[i];
    float area = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f);
    // A fan from the entry point over the vertices under water to the exit point.
    for (int guard = 0; i != stop && guard <= n; ++guard) {
        i = (i + 1) % n;
        b2Vec2 const p3 = i == stop ? exitPoint : polygon.m_vertices[i];
        float const triangle = 0.5f * b2Cross(p2 - entryPoint, p3 - entryPoint);
        area += triangle;
        weighted += (triangle / 3.0f) * (entryPoint + p2 + p3);
        p2 = p3;
    }
    // Also catches NaN, before the division by the area.
    if (!(std::fabs(area) > 0.0f)) {
        return {};
    }
    return SubmergedPart{area, b2Mul(transform, (1.0f / area) * weighted)};
}

SubmergedPart SubmergedCircle(b2CircleShape const& circle, b2Transform const& transform, float waterLine)
{
    float const r = circle.m_radius;
    b2Vec2 const centre = b2Mul(transform, circle.m_p);
    float const depth = waterLine - centre.y;
    if (depth < -r + b2_epsilon) {
        return {};
    }
    if (depth > r) {
        return SubmergedPart{Pi * r * r, centre};
    }
    // This is the square of half the chord at the surface. The returns above keep depth within the
    // radius, so asin and sqrt stay in range.
    float const chord = r * r - depth * depth;
    float const area = r * r * (std::asin(depth / r) + Pi / 2.0f) + depth * std::sqrt(chord);
    if (!(area > 0.0f)) {
        return {};
    }
    // The centroid lies straight below the centre: with radius 1 and the line through the centre,
    // the area is 1.571 and the shift about -0.424.
    return SubmergedPart{area, centre + b2Vec2(0.0f, -2.0f / 3.0f * std::pow(chord, 1.5f) / area)};
}

SubmergedPart SubmergedFixture(b2Fixture const& fixture, float waterLine)
{
    b2Transform const& transform = fixture.GetBody()->GetTransform();
    switch (fixture.GetType()) {
    case b2Shape::e_polygon:
        return SubmergedPolygon(*static_cast<b2PolygonShape const*>(fixture.GetShape()), transform, waterLine);
    case b2Shape::e_circle:
        return SubmergedCircle(*static_cast<b2CircleShape const*>(fixture.GetShape()), transform, waterLine);
    default:
        return {};
    }
}

} // namespace App
