#pragma once

#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ZRenderer {

class OpenGLESTexture2D;

// One quad of a batch drawn from one texture, as its cover sees it.
struct QuadShape {
    b2AABB bounds;
    bool rectangle; // its sides run along the axes
    bool opaque;
    // Texture coordinates at the lower-left and upper-right corners, when u
    // runs along x and v along y.
    std::optional<std::array<float, 4>> texture;
};

// Answers questions about a texture's texels for one batch of quads while a
// budget of texels lasts: the data decides how many there are to look at,
// and past the budget what is left counts as failing the test, which only
// saves less.
class OpacityProbe {
public:
    using Test = bool (OpenGLESTexture2D::*)(float, float, float, float) const;

    explicit OpacityProbe(OpenGLESTexture2D const& texture) : m_Texture(texture) {}

    bool IsOpaque(float u0, float v0, float u1, float v1);
    // Whether `test` holds for the texels in reach, while the budget lasts.
    bool Check(Test test, float u0, float v0, float u1, float v1);
    std::uint32_t GetWidth() const;

private:
    static constexpr double MaxTexelChecks = 64.0 * 1024.0 * 1024.0;

    OpenGLESTexture2D const& m_Texture;
    double m_Left = MaxTexelChecks;
};

// A quad's four corners as its vertex data gives them: bottom-left,
// bottom-right, top-left, top-right; positions, then texture coordinates.
struct QuadCorners {
    float x[4];
    float y[4];
    float u[4];
    float v[4];
};

// The quad's bounds and shape, and whether its texels are all opaque.
QuadShape ShapeOfQuad(QuadCorners const& corners, OpacityProbe& probe);

// What a batch of textured quads does to the pixels below it, in model
// coordinates, for OpaqueCover and InkArea.
struct QuadCover {
    // Where it fills every pixel opaquely (at full alpha).
    std::vector<b2AABB> opaque;
    // Where it may change a pixel.
    std::vector<b2AABB> ink;
    // All its quads.
    b2AABB all{};
};

// The cover of the quads (at least one) drawn blended or not: whole
// rectangles where their texels, or the lack of blending, make them opaque,
// else the opaque bands along their lower and upper edges; their ink less
// the see-through bands. Rectangles that share a side are joined, and each
// list is capped.
QuadCover FindQuadCover(std::vector<QuadShape> const& quads, bool blend, OpacityProbe& probe);

} // namespace ZRenderer
