/*
 * Turns the difference between two enable states into GL calls. Apply holds each switch of the
 * wanted state against the same switch of the previous one and calls GL only where they differ,
 * first for the capabilities, then for the client arrays, then for the switches kept per texture
 * unit. Renderer::SetRenderState passes its cached state as the previous one and replaces that
 * cache straight after, so each call starts from the last state applied.
 */
#include "engine/renderer/RenderState.h"

#include "engine/renderer/Renderer.h"

#include <GLES/gl.h>

#include <algorithm>

namespace ZRenderer {

namespace {

void SetCapability(GLenum capability, bool wanted, bool previous)
{
    // GL is not asked for its own value: a capability switched by hand is not noticed here, so
    // whoever does that must put it back before the next Apply, as Renderer does with blending
    // around a solid draw.
    if (wanted == previous) {
        return;
    }
    if (wanted) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void SetClientState(GLenum array, bool wanted, bool previous)
{
    if (wanted == previous) {
        return;
    }
    if (wanted) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

std::uint32_t ClampUnits(std::uint32_t count) { return std::min(count, RenderState::MaxTextureUnits); }

} // namespace

// Renderer builds its cached state from itself while still under construction, so its unit count
// must be declared, and thus initialised, before that state.
RenderState::RenderState(Renderer& renderer)
    : textureUnitCount(static_cast<std::uint32_t>(renderer.GetMaxTextureUnits())),
      clientTextureUnitCount(static_cast<std::uint32_t>(renderer.GetMaxTextureUnits()))
{
}

void RenderState::Apply(RenderState const& previous) const
{
    SetCapability(GL_ALPHA_TEST, alphaTest, previous.alphaTest);
    SetCapability(GL_BLEND, blend, previous.blend);
    SetCapability(GL_COLOR_LOGIC_OP, colourLogicOp, previous.colourLogicOp);
    SetCapability(GL_COLOR_MATERIAL, colourMaterial, previous.colourMaterial);
    SetCapability(GL_CULL_FACE, cullFace, previous.cullFace);
    SetCapability(GL_DEPTH_TEST, depthTest, previous.depthTest);
    SetCapability(GL_DITHER, dither, previous.dither);
    SetCapability(GL_FOG, fog, previous.fog);
    SetCapability(GL_LIGHTING, lighting, previous.lighting);
    SetCapability(GL_LINE_SMOOTH, lineSmooth, previous.lineSmooth);
    SetCapability(GL_MULTISAMPLE, multisample, previous.multisample);
    SetCapability(GL_NORMALIZE, normalize, previous.normalize);
    SetCapability(GL_POINT_SMOOTH, pointSmooth, previous.pointSmooth);
    SetCapability(GL_POLYGON_OFFSET_FILL, polygonOffsetFill, previous.polygonOffsetFill);
    SetCapability(GL_RESCALE_NORMAL, rescaleNormal, previous.rescaleNormal);
    SetCapability(GL_SAMPLE_ALPHA_TO_COVERAGE, sampleAlphaToCoverage, previous.sampleAlphaToCoverage);
    SetCapability(GL_SAMPLE_ALPHA_TO_ONE, sampleAlphaToOne, previous.sampleAlphaToOne);
    SetCapability(GL_SAMPLE_COVERAGE, sampleCoverage, previous.sampleCoverage);
    SetCapability(GL_STENCIL_TEST, stencilTest, previous.stencilTest);

    SetClientState(GL_COLOR_ARRAY, colourArray, previous.colourArray);
    SetClientState(GL_NORMAL_ARRAY, normalArray, previous.normalArray);
    SetClientState(GL_VERTEX_ARRAY, vertexArray, previous.vertexArray);

    // The counts index eight-entry arrays, so a larger count is clamped.
    for (std::uint32_t unit = 0; unit < ClampUnits(textureUnitCount); ++unit) {
        // Tested before the unit is selected, so an unchanged unit costs no call and leaves the
        // active unit alone. If only unit 1 differs, GL_TEXTURE1 stays active afterwards, which is
        // why Renderer reads the active unit before setting a texture function.
        if (texture2D[unit] != previous.texture2D[unit]) {
            glActiveTexture(GL_TEXTURE0 + unit);
            SetCapability(GL_TEXTURE_2D, texture2D[unit], previous.texture2D[unit]);
        }
    }
    for (std::uint32_t unit = 0; unit < ClampUnits(clientTextureUnitCount); ++unit) {
        // The client-active unit is a selector of its own, which glTexCoordPointer also follows.
        if (textureCoordArray[unit] != previous.textureCoordArray[unit]) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            SetClientState(GL_TEXTURE_COORD_ARRAY, textureCoordArray[unit], previous.textureCoordArray[unit]);
        }
    }
}

} // namespace ZRenderer
