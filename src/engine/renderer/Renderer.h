#pragma once

#include "engine/renderer/RenderState.h"

#include <cstdint>
#include <vector>

namespace ZRenderer {

// The thin drawing object of the fixed pipeline. It caches the enable state
// so callers can state their whole wanted state each frame at the cost of the
// calls that differ, draws quads from the caller's client arrays, and keeps
// one shared quad index list for batched draws.
class Renderer {
public:
    // 16-bit indices reach 65536 vertices: four per quad.
    static constexpr int MaxQuadsPerDraw = 16384;

    // Needs a current GL context.
    Renderer();
    Renderer(Renderer const&) = delete;
    Renderer& operator=(Renderer const&) = delete;

    void SetRenderState(RenderState const& state);
    // One quad as a four-vertex triangle strip from the set client arrays.
    void DrawQuad();
    // `count` quads of four vertices each (bottom-left, bottom-right, top-left,
    // top-right) as indexed triangles. Throws ZUtil::ArgumentException above
    // MaxQuadsPerDraw, where 16-bit indices would wrap.
    void DrawQuads(int count);
    void SetScissorEnabled(bool enabled);
    void Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    int GetMaxTextureUnits() const { return m_TextureUnitCount; }

private:
    void GrowQuadIndices(int quadCount);

    int m_TextureUnitCount;
    RenderState m_State;
    std::vector<std::uint16_t> m_QuadIndices;
    bool m_ScissorEnabled = false;
};

} // namespace ZRenderer
