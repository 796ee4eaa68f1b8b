/*
 * Rasterises filled shapes into an RGBA byte buffer. Each antialiased shape passes its bounding
 * box and an inside test to FillShape, which turns sample hits into a coverage for every pixel and
 * hands it to Blend. The gradient skips the sampling and calls Blend itself, so Blend is where the
 * clip is applied and pixels change. Scale and clip are state that stays set between calls, and
 * later shapes are composited over earlier ones.
 */
#include "builder/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Builder {

Rgba Rgba::Mix(Rgba const& other, float t) const
{
    // The bytes are promoted to int, so b - a may be negative without wrapping. Halfway from 0 to
    // 255 gives 127.5, which rounds to 128.
    auto const mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0f, 1.0f)));
    };
    return Rgba{mix(r, other.r), mix(g, other.g), mix(b, other.b), mix(a, other.a)};
}

Canvas::Canvas(int width, int height)
    : m_Width(width), m_Height(height), m_Clip{0, 0, width, height},
      m_Pixels(static_cast<std::size_t>(width) * height * 4, 0)
{
}

Rgba Canvas::At(int x, int y) const
{
    // There is no range check: x and y must lie inside the canvas.
    std::size_t const i = (static_cast<std::size_t>(y) * m_Width + x) * 4;
    return Rgba{m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2], m_Pixels[i + 3]};
}

// "Over" compositing with straight alpha.
void Canvas::Blend(int x, int y, Rgba const& colour, float coverage)
{
    // The clip is the only bounds test before the buffer is indexed, so it has to lie within the
    // canvas.
    if (x < m_Clip.x || y < m_Clip.y || x >= m_Clip.x + m_Clip.w || y >= m_Clip.y + m_Clip.h || coverage <= 0.0f) {
        return;
    }
    std::size_t const i = (static_cast<std::size_t>(y) * m_Width + x) * 4;
    float const srcA = colour.a / 255.0f * std::min(coverage, 1.0f);
    float const dstA = m_Pixels[i + 3] / 255.0f;
    float const outA = srcA + dstA * (1.0f - srcA);
    // Both source and destination are fully transparent; going on would divide by zero.
    if (outA <= 0.0f) {
        return;
    }
    std::uint8_t const src[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c) {
        // Dividing by outA keeps the stored colour independent of its alpha. Opaque red at
        // coverage 0.5 over an empty pixel stores red 255 with alpha 128; over opaque black it
        // stores red 128 with alpha 255.
        float const v = (src[c] * srcA + m_Pixels[i + c] * dstA * (1.0f - srcA)) / outA;
        m_Pixels[i + c] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 255.0f)));
    }
    m_Pixels[i + 3] = static_cast<unsigned char>(std::lround(outA * 255.0f));
}

template <typename Inside>
void Canvas::FillShape(float x0, float y0, float x1, float y1, Rgba const& colour, Inside inside)
{
    // The box is rounded outwards to whole pixels, so partly covered edge pixels are sampled too,
    // and then cut to the canvas.
    int const px0 = std::max(static_cast<int>(std::floor(x0 * m_Scale)), 0);
    int const py0 = std::max(static_cast<int>(std::floor(y0 * m_Scale)), 0);
    int const px1 = std::min(static_cast<int>(std::ceil(x1 * m_Scale)), m_Width);
    int const py1 = std::min(static_cast<int>(std::ceil(y1 * m_Scale)), m_Height);
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at the centres of the sixteen subcells and are converted back to
                    // shape units. At scale 2, the first sample of pixel 3 lies at (3 + 0.125) / 2
                    // = 1.5625.
                    hits += inside((x + (sx + 0.5f) / 4.0f) / m_Scale, (y + (sy + 0.5f) / 4.0f) / m_Scale) ? 1 : 0;
                }
            }
            Blend(x, y, colour, hits / 16.0f);
        }
    }
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, Rgba const& colour)
{
    // The far edges are exclusive, so two rectangles that share an edge never both claim a sample.
    FillShape(x0, y0, x1, y1, colour, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, Rgba const& colour)
{
    FillShape(cx - rx, cy - ry, cx + rx, cy + ry, colour, [&](float x, float y) {
        float const dx = (x - cx) / rx;
        float const dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    });
}

void Canvas::FillRoundRect(float x0, float y0, float x1, float y1, float radius, Rgba const& colour)
{
    FillShape(x0, y0, x1, y1, colour, [&](float x, float y) {
        // dx and dy measure how far the sample lies beyond the corner circle's centre, and are 0
        // in the middle band. With x0 = 0, x1 = 10 and radius 2, x = 1 gives dx = 1 and x = 5
        // gives 0.
        float const dx = std::max({x0 + radius - x, 0.0f, x - (x1 - radius)});
        float const dy = std::max({y0 + radius - y, 0.0f, y - (y1 - radius)});
        return x >= x0 && x < x1 && y >= y0 && y < y1 && dx * dx + dy * dy <= radius * radius;
    });
}

void Canvas::FillPolygon(std::vector<float> const& xy, Rgba const& colour)
{
    // The points are x, y pairs, and at least one pair must be present.
    float minX = xy[0], maxX = xy[0], minY = xy[1], maxY = xy[1];
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        minX = std::min(minX, xy[i]);
        maxX = std::max(maxX, xy[i]);
        minY = std::min(minY, xy[i + 1]);
        maxY = std::max(maxY, xy[i + 1]);
    }
    std::size_t const n = xy.size() / 2;
    FillShape(minX, minY, maxX, maxY, colour, [&](float x, float y) {
        bool inside = false;
        // j trails i and starts at the last point, which closes the polygon without repeating the
        // first.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            float const xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
            // Each edge crossed to the right of the sample flips the result. The first test also
            // rules out horizontal edges, so yj - yi is never 0 in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                inside = !inside;
            }
        }
        return inside;
    });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba const& colour)
{
    float const h = width / 2.0f;
    FillShape(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h, colour,
              [&](float x, float y) {
                  float const vx = x1 - x0, vy = y1 - y0;
                  float const len2 = vx * vx + vy * vy;
                  // t picks the nearest point on the segment. Clamping it gives the line round
                  // ends, and a line of zero length becomes a dot.
                  float const t = len2 > 0.0f ? std::clamp(((x - x0) * vx + (y - y0) * vy) / len2, 0.0f, 1.0f) : 0.0f;
                  float const dx = x - (x0 + t * vx), dy = y - (y0 + t * vy);
                  return dx * dx + dy * dy <= h * h;
              });
}

void Canvas::VerticalGradient(float x0, float y0, float x1, float y1, Rgba const& bottom, Rgba const& top)
{
    x0 *= m_Scale;
    y0 *= m_Scale;
    x1 *= m_Scale;
    y1 *= m_Scale;
    for (int y = std::max(static_cast<int>(y0), 0); y < std::min(static_cast<int>(y1), m_Height); ++y) {
        // The colour is taken at the row's centre: over four rows t runs from 0.125 to 0.875. When
        // y0 equals y1 the loop does not run, so the division is never by zero.
        Rgba const colour = bottom.Mix(top, (y + 0.5f - y0) / (y1 - y0));
        for (int x = std::max(static_cast<int>(x0), 0); x < std::min(static_cast<int>(x1), m_Width); ++x) {
            Blend(x, y, colour, 1.0f);
        }
    }
}

} // namespace Builder
