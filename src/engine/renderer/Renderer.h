#pragma once

#include "engine/renderer/DrawStats.h"
#include "engine/renderer/RenderState.h"

#include <box2d/box2d.h>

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
    // Quads [first, first + count) of the set client arrays, as DrawQuads.
    void DrawQuads(int first, int count);
    // Which of quads [first, first + count) may reach a pixel that a draw
    // made now can change (the viewport, cut to the scissor box), by each
    // quad's model rectangle in `bounds`, by index: `kept` gets them in
    // order. Then a large array of which a box shows a little need not go
    // whole through the GL's vertex work for every box it is drawn under.
    // With savings off, or matrices that turn the axes, all of them.
    void KeepQuadsWithin(int first, int count, std::vector<b2AABB> const& bounds, std::vector<int>& kept) const;
    // Whether a model rectangle may reach a pixel a draw made now can change;
    // true with savings off or when the matrices turn the axes.
    bool Reaches(b2AABB const& rect) const;
    void SetScissorEnabled(bool enabled);
    // While on, draws are made with blending off: the caller has made sure
    // that every fragment they make is opaque and blended by its own alpha,
    // which comes to the same pixels for less work.
    void SetSolidDraws(bool solid) { m_SolidDraws = solid; }

    // The frame's clear of the colour (to transparent black) and depth
    // buffers. With savings on it is put off: the colour until the first
    // draw, the depth until the first draw that tests depth (no other draw
    // reads or writes it), so a frame whose every pixel is drawn opaque can
    // leave the colour clear out. Under a scissor box it clears at once.
    void BeginFrame();
    // The draws still to come fill every pixel of the viewport opaquely,
    // whatever lies below: a colour clear still put off is left out. The
    // viewport must be the whole framebuffer, as the engine sets it.
    void SkipColourClear();
    // Issues the colour clear if nothing was drawn; drops a depth clear no
    // draw needed.
    void EndFrame();

    void Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    int GetMaxTextureUnits() const { return m_TextureUnitCount; }

    // Drawables produce the same image by cheaper means while this is on
    // (the default): what is hidden or fully transparent is not drawn, what
    // is opaque is not blended. Tests and benchmarks turn it off to compare;
    // it is read when a drawable loads, so set it before loading.
    void SetSavingsEnabled(bool enabled) { m_SavingsEnabled = enabled; }
    bool AreSavingsEnabled() const { return m_SavingsEnabled; }

    // Counting what is drawn reads GL state back on every draw: for
    // measuring only. Counts add up until reset.
    void SetStatsEnabled(bool enabled) { m_StatsEnabled = enabled; }
    DrawStats const& GetStats() const { return m_Stats; }
    void ResetStats() { m_Stats = DrawStats{}; }

private:
    void GrowQuadIndices(int quadCount);
    bool PrepareDraw();
    // Switches blending off for a solid draw; true when it must go back on.
    bool BeginSolidDraw();
    bool BlendKeepsWhatAlphaZeroDraws() const;
    void SelectTextureFunction(bool replace);
    void ClearPending();
    void Count(int first, int count);

    int m_TextureUnitCount;
    RenderState m_State;
    std::vector<std::uint16_t> m_QuadIndices;
    bool m_ScissorEnabled = false;
    bool m_SolidDraws = false;
    bool m_ColourClearPending = false;
    bool m_DepthClearPending = false;
    bool m_SavingsEnabled = true;
    bool m_StatsEnabled = false;
    DrawStats m_Stats;
};

} // namespace ZRenderer
