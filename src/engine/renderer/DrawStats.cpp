/*
 * Measures the window area that a run of quads covers. It reads the corners back from the current
 * GL vertex array, moves them to window coordinates, clips each quad to the reachable box and adds
 * up the areas. Quads that overlap are counted once each, so the total can exceed the area of the
 * box.
 */
#include "engine/renderer/DrawStats.h"

#include "engine/renderer/WindowTransform.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace ZRenderer {

namespace {

using Point = std::array<double, 2>;

struct VertexArray {
    unsigned char const* data = nullptr;
    GLint size = 0;
    GLint type = 0;
    GLint stride = 0;
};

VertexArray CurrentVertexArray()
{
    VertexArray array;
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    array.data = static_cast<unsigned char const*>(pointer);
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &array.size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &array.type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &array.stride);
    return array;
}

// Zero marks a type that cannot be read, which makes QuadWindowArea return early.
int ComponentBytes(GLint type)
{
    switch (type) {
    case GL_BYTE:
        return 1;
    case GL_SHORT:
        return 2;
    case GL_FLOAT:
    case GL_FIXED:
        return 4;
    default:
        return 0;
    }
}

// Copies through memcpy because a vertex array need not be aligned for its component type.
// Fixed-point values have 16 fraction bits, so 98304 reads as 1.5. Other types are read as float,
// so the caller must first rule out unsupported ones with ComponentBytes.
double ReadComponent(unsigned char const* at, GLint type)
{
    switch (type) {
    case GL_BYTE:
        return static_cast<signed char>(*at);
    case GL_SHORT: {
        std::int16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case GL_FIXED: {
        std::int32_t v;
        std::memcpy(&v, at, sizeof v);
        return v / 65536.0;
    }
    default: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    }
}

// One edge of Sutherland-Hodgman: keeps the side where sign * (p[axis] - limit) >= 0.
std::vector<Point> ClipEdge(std::vector<Point> const& polygon, std::size_t axis, double limit, double sign)
{
    std::vector<Point> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        Point const& a = polygon[i];
        Point const& b = polygon[(i + 1) % polygon.size()];
        double const da = sign * (a[axis] - limit);
        double const db = sign * (b[axis] - limit);
        if (da >= 0) {
            out.push_back(a);
        }
        // The edge crosses the limit, so da and db differ and the division is defined. With da = 2
        // and db = -6, t is 0.25, a quarter of the way from a to b.
        if ((da >= 0) != (db >= 0)) {
            double const t = da / (da - db);
            out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        }
    }
    return out;
}

double ClippedArea(std::vector<Point> polygon, std::array<double, 4> const& box)
{
    // The box holds the low x, low y, high x and high y. A polygon wholly outside comes back empty
    // and adds no area.
    polygon = ClipEdge(polygon, 0, box[0], 1.0);
    polygon = ClipEdge(polygon, 0, box[2], -1.0);
    polygon = ClipEdge(polygon, 1, box[1], 1.0);
    polygon = ClipEdge(polygon, 1, box[3], -1.0);
    // The shoelace sum is twice the signed area; taking its absolute value makes winding
    // irrelevant. A 4 by 3 rectangle sums to 24 or -24 and gives 12.
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        Point const& a = polygon[i];
        Point const& b = polygon[(i + 1) % polygon.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::abs(twice) / 2.0;
}

} // namespace

// Needs a current GL context and a vertex pointer into client memory holding at least (first +
// count) * 4 vertices, since the corners are read directly through it.
double QuadWindowArea(int first, int count)
{
    VertexArray const array = CurrentVertexArray();
    int const componentBytes = ComponentBytes(array.type);
    if (array.data == nullptr || componentBytes == 0 || array.size < 2 || count <= 0 || first < 0) {
        return 0.0;
    }
    WindowTransform const transform = WindowTransform::Current();
    std::array<double, 4> const box = WindowTransform::ReachableBox();
    if (box[2] <= box[0] || box[3] <= box[1]) {
        return 0.0;
    }
    // In GL a stride of 0 means tightly packed vertices: two floats give a step of 8 bytes.
    std::ptrdiff_t const step = array.stride != 0 ? array.stride : array.size * componentBytes;
    double total = 0.0;
    for (int quad = first; quad < first + count; ++quad) {
        std::vector<Point> corners;
        // Vertex order bottom-left, bottom-right, top-left, top-right; the polygon goes round.
        for (int corner : {0, 1, 3, 2}) {
            // Each quad owns four consecutive vertices, so corner 3 of quad 2 is vertex 11.
            unsigned char const* at = array.data + (std::ptrdiff_t{quad} * 4 + corner) * step;
            corners.push_back(
                transform.ToWindow(ReadComponent(at, array.type), ReadComponent(at + componentBytes, array.type)));
        }
        total += ClippedArea(std::move(corners), box);
    }
    return total;
}

} // namespace ZRenderer
