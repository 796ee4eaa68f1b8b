#include "engine/renderer/QuadCover.h"

#include "engine/renderer/OpenGLESTexture2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <tuple>
#include <utility>

namespace ZRenderer {

namespace {

// A partly see-through quad still hides what lies below its opaque parts:
// in columns of this many texels, the rows from its lower and upper edges
// that are opaque all across count as cover.
constexpr float BandColumnTexels = 16.0f;
constexpr int MaxBandColumns = 64;
// Halvings of the band height; the last one is below a texel for any
// texture of up to 4096 rows.
constexpr int BandSearchSteps = 12;

// The cover a batch adds every frame is capped, as the texels it looks at are.
constexpr std::size_t MaxCoverRects = 4096;

// Per column, the fractions of the quad's height from its lower and from
// its upper edge whose texels all pass a test (all opaque, all see-through).
using Bands = std::vector<std::array<float, 2>>;

Bands FindBands(OpacityProbe& probe, OpacityProbe::Test test, std::array<float, 4> const& uv)
{
    auto const [ua, va, ub, vb] = uv;
    auto const passes = [&](float u0, float u1, float v0, float v1) { return probe.Check(test, u0, v0, u1, v1); };
    // The largest fraction t such that the rows from `from` to from + t (to - from) pass.
    auto const band = [&](float u0, float u1, float from, float to) {
        if (!passes(u0, u1, from, from)) {
            return 0.0f;
        }
        float lo = 0.0f, hi = 1.0f;
        if (passes(u0, u1, from, to)) {
            return 1.0f;
        }
        for (int step = 0; step < BandSearchSteps; ++step) {
            float const mid = (lo + hi) / 2.0f;
            (passes(u0, u1, from, from + mid * (to - from)) ? lo : hi) = mid;
        }
        return lo;
    };
    float const wanted = std::ceil(std::fabs(ub - ua) * static_cast<float>(probe.GetWidth()) / BandColumnTexels);
    int const columns =
        std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 1.0f, float{MaxBandColumns})) : MaxBandColumns;
    Bands bands;
    for (int i = 0; i < columns; ++i) {
        float const u0 = ua + (ub - ua) * static_cast<float>(i) / static_cast<float>(columns);
        float const u1 = ua + (ub - ua) * static_cast<float>(i + 1) / static_cast<float>(columns);
        bands.push_back({band(u0, u1, va, vb), band(u0, u1, vb, va)});
    }
    return bands;
}

// The quad's columns, `bands.size()` of them.
b2AABB BandColumn(b2AABB const& quad, std::size_t i, std::size_t columns)
{
    float const width = quad.upperBound.x - quad.lowerBound.x;
    b2AABB column = quad;
    column.lowerBound.x = quad.lowerBound.x + width * static_cast<float>(i) / static_cast<float>(columns);
    column.upperBound.x = quad.lowerBound.x + width * static_cast<float>(i + 1) / static_cast<float>(columns);
    return column;
}

void AddOpaqueBands(b2AABB const& quad, Bands const& bands, std::vector<b2AABB>& cover)
{
    float const height = quad.upperBound.y - quad.lowerBound.y;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        b2AABB const column = BandColumn(quad, i, bands.size());
        if (bands[i][0] > 0.0f) {
            b2AABB lower = column;
            lower.upperBound.y = quad.lowerBound.y + bands[i][0] * height;
            cover.push_back(lower);
        }
        if (bands[i][1] > 0.0f) {
            b2AABB upper = column;
            upper.lowerBound.y = quad.upperBound.y - bands[i][1] * height;
            cover.push_back(upper);
        }
    }
}

// Each column less its see-through bands along the lower and upper edges;
// nothing of a column that is see-through all through.
void AddInkBands(b2AABB const& quad, Bands const& seeThrough, std::vector<b2AABB>& ink)
{
    float const height = quad.upperBound.y - quad.lowerBound.y;
    for (std::size_t i = 0; i < seeThrough.size(); ++i) {
        if (seeThrough[i][0] >= 1.0f) {
            continue;
        }
        b2AABB column = BandColumn(quad, i, seeThrough.size());
        column.lowerBound.y = quad.lowerBound.y + seeThrough[i][0] * height;
        column.upperBound.y = quad.upperBound.y - seeThrough[i][1] * height;
        ink.push_back(column);
    }
}

// Joins rectangles that share a side into one, first in columns, then in rows.
std::vector<b2AABB> JoinRectangles(std::vector<b2AABB> rects)
{
    auto const join = [&rects](auto key, auto touches, auto extend) {
        std::sort(rects.begin(), rects.end(), [&](b2AABB const& a, b2AABB const& b) { return key(a) < key(b); });
        std::vector<b2AABB> joined;
        for (b2AABB const& r : rects) {
            if (!joined.empty() && touches(joined.back(), r)) {
                extend(joined.back(), r);
            } else {
                joined.push_back(r);
            }
        }
        rects = std::move(joined);
    };
    join([](b2AABB const& r) { return std::make_tuple(r.lowerBound.x, r.upperBound.x, r.lowerBound.y); },
         [](b2AABB const& a, b2AABB const& b) {
             return a.lowerBound.x == b.lowerBound.x && a.upperBound.x == b.upperBound.x &&
                    b.lowerBound.y <= a.upperBound.y;
         },
         [](b2AABB& a, b2AABB const& b) { a.upperBound.y = std::max(a.upperBound.y, b.upperBound.y); });
    join([](b2AABB const& r) { return std::make_tuple(r.lowerBound.y, r.upperBound.y, r.lowerBound.x); },
         [](b2AABB const& a, b2AABB const& b) {
             return a.lowerBound.y == b.lowerBound.y && a.upperBound.y == b.upperBound.y &&
                    b.lowerBound.x <= a.upperBound.x;
         },
         [](b2AABB& a, b2AABB const& b) { a.upperBound.x = std::max(a.upperBound.x, b.upperBound.x); });
    return rects;
}

} // namespace

bool OpacityProbe::IsOpaque(float u0, float v0, float u1, float v1)
{
    return Check(&OpenGLESTexture2D::IsOpaque, u0, v0, u1, v1);
}

bool OpacityProbe::Check(Test test, float u0, float v0, float u1, float v1)
{
    auto const span = [](float a, float b, std::uint32_t size) {
        return std::min(std::fabs(static_cast<double>(b) - a) * size + 2.0, static_cast<double>(size));
    };
    double const cost = span(u0, u1, m_Texture.GetWidth()) * span(v0, v1, m_Texture.GetHeight());
    if (!(cost <= m_Left)) {
        return false;
    }
    m_Left -= cost;
    return (m_Texture.*test)(std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1));
}

std::uint32_t OpacityProbe::GetWidth() const { return m_Texture.GetWidth(); }

QuadShape ShapeOfQuad(QuadCorners const& corners, OpacityProbe& probe)
{
    float const* const x = corners.x;
    float const* const y = corners.y;
    float const* const u = corners.u;
    float const* const v = corners.v;
    QuadShape shape{};
    shape.bounds.lowerBound.Set(*std::min_element(x, x + 4), *std::min_element(y, y + 4));
    shape.bounds.upperBound.Set(*std::max_element(x, x + 4), *std::max_element(y, y + 4));
    shape.rectangle = x[0] == x[2] && x[1] == x[3] && y[0] == y[1] && y[2] == y[3] && shape.bounds.IsValid();
    shape.opaque = probe.IsOpaque(*std::min_element(u, u + 4), *std::min_element(v, v + 4),
                                  *std::max_element(u, u + 4), *std::max_element(v, v + 4));
    if (shape.rectangle && u[0] == u[2] && u[1] == u[3] && v[0] == v[1] && v[2] == v[3] && x[0] < x[1] &&
        y[0] < y[2]) {
        shape.texture = std::array<float, 4>{u[0], v[0], u[1], v[2]};
    }
    return shape;
}

QuadCover FindQuadCover(std::vector<QuadShape> const& quads, bool blend, OpacityProbe& probe)
{
    QuadCover result;
    if (quads.empty()) {
        return result;
    }
    std::vector<b2AABB> cover;
    std::vector<b2AABB> ink;
    b2AABB all = quads.front().bounds;
    // Repeated tiles share their texture coordinates: their bands are found once.
    std::map<std::array<float, 4>, Bands> opaqueBands;
    std::map<std::array<float, 4>, Bands> seeThroughBands;
    auto const bandsOf = [&probe](auto& found, OpacityProbe::Test test, std::array<float, 4> const& uv) -> Bands const& {
        auto at = found.find(uv);
        if (at == found.end()) {
            at = found.emplace(uv, FindBands(probe, test, uv)).first;
        }
        return at->second;
    };
    for (QuadShape const& q : quads) {
        all.Combine(q.bounds);
        // Unblended, every texel overwrites what lies below, opaque or not.
        if (q.rectangle && (q.opaque || !blend)) {
            cover.push_back(q.bounds);
        } else if (q.texture) {
            AddOpaqueBands(q.bounds, bandsOf(opaqueBands, &OpenGLESTexture2D::IsOpaque, *q.texture), cover);
        }
        // Blended, see-through texels leave the pixels below as they were.
        if (q.texture && !q.opaque) {
            AddInkBands(q.bounds, bandsOf(seeThroughBands, &OpenGLESTexture2D::IsSeeThrough, *q.texture), ink);
        } else {
            ink.push_back(q.bounds);
        }
    }
    result.opaque = JoinRectangles(std::move(cover));
    if (result.opaque.size() > MaxCoverRects) {
        result.opaque.resize(MaxCoverRects);
    }
    result.ink = JoinRectangles(std::move(ink));
    if (result.ink.size() > MaxCoverRects) {
        result.ink.assign(1, all);
    }
    result.all = all;
    return result;
}

} // namespace ZRenderer
