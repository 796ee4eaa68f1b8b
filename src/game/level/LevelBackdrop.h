#pragma once

#include "engine/renderer/IRenderNodeDelegate.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZRenderer {
class OpaqueCover;
class OpenGLESTexture2D;
class RenderNode;
class Renderer;
} // namespace ZRenderer
namespace ZUtil {
class BinaryReader;
}

namespace App {

class LevelLayer;
class LevelTask;

// A level's static scenery: the textures it uses (inline, or a texture group
// shared through the project) and its tile sets, each a ready-made batch of
// textured quads on one layer, drawn in one call when its layer draws it.
class LevelBackdrop {
public:
    using Texture = ZRenderer::OpenGLESTexture2D;
    using TextureList = std::vector<std::shared_ptr<Texture>>;

    class TileSet : public ZRenderer::IRenderNodeDelegate {
    public:
        // Reads one tile set record and takes its texture from the list.
        // Everything the draw call will rely on is checked here: a texture
        // index past the list, a quad count out of range, offsets, stride or
        // component types that do not fit the vertex data throw
        // ZUtil::InvalidDataException; a data length below 1 throws
        // ZUtil::ArgumentException.
        TileSet(ZUtil::BinaryReader& reader, TextureList const& textures);
        ~TileSet() override;
        TileSet(TileSet const&) = delete;
        TileSet& operator=(TileSet const&) = delete;

        // Keeps the layer and registers the tile set's render node in it.
        void SetLayer(std::shared_ptr<LevelLayer> const& layer);
        void Render(ZRenderer::Renderer& renderer) override;
        // The quads that fill their pixels opaquely at full layer alpha.
        void AddOpaqueCover(ZRenderer::OpaqueCover& cover) const override;
        // The same when no two quads overlap.
        void AddSolid(ZRenderer::OpaqueCover& solid) const override;
        // Its quads less their see-through bands when blended.
        void AddInk(ZRenderer::InkArea& ink) const override;
        // Finds the quads whose texels are all opaque: a blended set draws
        // them first without blending when that keeps every overlap's order,
        // and all such quads join the layer's opaque cover. Called once at load.
        void PrepareOpaqueDraws();

        std::uint64_t GetLayerId() const { return m_LayerId; }
        std::shared_ptr<LevelLayer> const& GetLayer() const { return m_Layer; }
        int GetDepth() const { return m_Depth; }
        bool IsBlended() const { return m_Blend; }
        std::shared_ptr<Texture> const& GetTexture() const { return m_Texture; }
        int GetQuadCount() const { return m_QuadCount; }
        // The quads at the start of the vertex data drawn without blending.
        int GetOpaqueQuadCount() const { return m_OpaqueQuadCount; }
        b2AABB const& GetBounds() const { return m_Bounds; }

    private:
        void CheckVertexData() const;
        // Desktop OpenGL takes no byte or fixed-point vertices, as OpenGL ES
        // does: vertex data of types other than float is read once into
        // floats, position and texture coordinates interleaved, which both
        // kinds of context take and draw alike.
        void KeepVerticesAsFloats();
        void Draw(ZRenderer::Renderer& renderer, bool blend, int first, int count);

        std::uint64_t m_LayerId = 0;
        std::shared_ptr<LevelLayer> m_Layer;
        std::int32_t m_Depth = 0;
        bool m_Blend = false;
        std::shared_ptr<Texture> m_Texture;
        std::int32_t m_QuadCount = 0;
        b2AABB m_Bounds{};
        std::uint32_t m_VertexType = 0;
        std::int32_t m_VertexOffset = 0;
        std::uint32_t m_TexCoordType = 0;
        std::int32_t m_TexCoordOffset = 0;
        std::int32_t m_Stride = 0;
        std::shared_ptr<ZRenderer::RenderNode> m_RenderNode;
        std::vector<unsigned char> m_VertexData;
        std::int32_t m_OpaqueQuadCount = 0;
        std::vector<b2AABB> m_OpaqueRects;
        // Known once the quads have been read at load.
        bool m_InkKnown = false;
        bool m_QuadsApart = false;
        std::vector<b2AABB> m_InkRects;
        b2AABB m_AllQuads{};
        // Each quad's rectangle in the order of the vertex data, so that a
        // draw sends only the quads that reach its pixels; known with the ink.
        std::vector<b2AABB> m_QuadBounds;
        // Reused by Draw: the quads it keeps and their vertices.
        std::vector<int> m_Kept;
        std::vector<unsigned char> m_Gathered;
    };
    using TileSetList = std::vector<std::shared_ptr<TileSet>>;

    // Reads the backdrop block at the reader's position. A tile set on a
    // layer the level does not have, or a texture group asked of a level
    // without a project, throws ZUtil::InvalidDataException; see TileSet for
    // the rest. Nothing read before a failure is kept.
    LevelBackdrop(LevelTask* level, ZUtil::BinaryReader& reader);
    ~LevelBackdrop();
    LevelBackdrop(LevelBackdrop const&) = delete;
    LevelBackdrop& operator=(LevelBackdrop const&) = delete;

    TextureList const& GetTextures() const { return m_Textures; }
    TileSetList const& GetTileSets() const { return m_TileSets; }

private:
    void Load(ZUtil::BinaryReader& reader);
    void LoadTextureGroup(std::string const& key, std::string const& fileName);

    LevelTask* m_Level;
    TextureList m_Textures;
    TileSetList m_TileSets;
};

} // namespace App
