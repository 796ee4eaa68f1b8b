#pragma once

#include <cstdint>
#include <vector>

namespace Builder {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    Rgba WithAlpha(std::uint8_t alpha) const { return Rgba{r, g, b, alpha}; }
    // Mixes towards `other` by t in [0, 1].
    Rgba Mix(Rgba const& other, float t) const;
};

// An RGBA image drawn with simple, antialiased shapes. Coordinates grow up
// and to the right from the lower left corner, as the game's texture
// coordinates do, so row 0 is the bottom row.
class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    Rgba At(int x, int y) const;
    std::vector<unsigned char> const& Pixels() const { return m_Pixels; }

    // Every shape is drawn with its area clipped to `clip` (a frame of a
    // sheet), so neighbouring frames never bleed into each other.
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    void SetClip(Rect const& clip) { m_Clip = clip; }
    void ResetClip() { m_Clip = Rect{0, 0, m_Width, m_Height}; }
    // Shapes are given in units of `pixelsPerUnit` pixels (1 unless set), so
    // that a sprite's drawing can be drawn larger or smaller whole (an icon).
    // The clip stays in pixels.
    void SetScale(float pixelsPerUnit) { m_Scale = pixelsPerUnit; }

    void Blend(int x, int y, Rgba const& colour, float coverage);
    void FillRect(float x0, float y0, float x1, float y1, Rgba const& colour);
    void FillEllipse(float cx, float cy, float rx, float ry, Rgba const& colour);
    void FillCircle(float cx, float cy, float r, Rgba const& colour) { FillEllipse(cx, cy, r, r, colour); }
    void FillRoundRect(float x0, float y0, float x1, float y1, float radius, Rgba const& colour);
    // A convex or concave polygon, filled by the even-odd rule.
    void FillPolygon(std::vector<float> const& xy, Rgba const& colour);
    void Line(float x0, float y0, float x1, float y1, float width, Rgba const& colour);
    // Top colour at y1, bottom colour at y0.
    void VerticalGradient(float x0, float y0, float x1, float y1, Rgba const& bottom, Rgba const& top);

private:
    // Samples coverage on a 4 x 4 grid per pixel inside the shape's box.
    template <typename Inside>
    void FillShape(float x0, float y0, float x1, float y1, Rgba const& colour, Inside inside);

    int m_Width;
    int m_Height;
    Rect m_Clip;
    float m_Scale = 1.0f;
    std::vector<unsigned char> m_Pixels;
};

} // namespace Builder
