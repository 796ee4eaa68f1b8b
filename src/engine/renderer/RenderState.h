#pragma once

#include <array>
#include <cstdint>

namespace ZRenderer {

class Renderer;

// The fixed-pipeline enable state a drawable wants. Build one from the
// renderer (everything off), switch on what is needed and hand it to
// Renderer::SetRenderState, which issues only the calls that differ.
struct RenderState {
    static constexpr std::uint32_t MaxTextureUnits = 8;

    explicit RenderState(Renderer& renderer);

    // Issues the GL calls that turn `previous` into this state. The active and
    // client-active texture units stay at the last unit that changed.
    void Apply(RenderState const& previous) const;

    bool operator==(RenderState const&) const = default;

    bool alphaTest = false;
    bool blend = false;
    bool colourLogicOp = false;
    bool colourMaterial = false;
    bool cullFace = false;
    bool depthTest = false;
    bool dither = false;
    bool fog = false;
    bool lighting = false;
    bool lineSmooth = false;
    bool multisample = false;
    bool normalize = false;
    bool pointSmooth = false;
    bool polygonOffsetFill = false;
    bool rescaleNormal = false;
    bool sampleAlphaToCoverage = false;
    bool sampleAlphaToOne = false;
    bool sampleCoverage = false;
    bool stencilTest = false;
    bool colourArray = false;
    bool normalArray = false;
    bool vertexArray = false;
    std::uint32_t textureUnitCount = 0;
    std::array<bool, MaxTextureUnits> texture2D{};
    std::uint32_t clientTextureUnitCount = 0;
    std::array<bool, MaxTextureUnits> textureCoordArray{};
};

} // namespace ZRenderer
