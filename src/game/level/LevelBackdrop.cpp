#include "game/level/LevelBackdrop.h"

#include "game/level/LevelBackdropFormat.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"

#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/util/BinaryReader.h"
#include "engine/util/Exceptions.h"

#include <GLES/gl.h>
#include <boost/format.hpp>

namespace App {

namespace Format = LevelBackdropFormat;

static_assert(Format::MaxQuads == ZRenderer::Renderer::MaxQuadsPerDraw);

namespace {

[[noreturn]] void Refuse(boost::format const& message) { throw ZUtil::InvalidDataException(message.str()); }

// Whether `count` vertices of `componentSize`-byte pairs, the first at
// `offset` and each `stride` bytes after the one before, lie within `length` bytes.
bool FitsVertexData(std::int64_t offset, std::int64_t stride, int componentSize, std::int64_t count,
                    std::int64_t length)
{
    std::int64_t const vertexBytes = std::int64_t{Format::ComponentsPerVertex} * componentSize;
    std::int64_t const step = stride == 0 ? vertexBytes : stride; // GL reads 0 as tightly packed
    return offset + (count - 1) * step + vertexBytes <= length;
}

} // namespace

LevelBackdrop::LevelBackdrop(LevelTask* level, ZUtil::BinaryReader& reader) : m_Level(level) { Load(reader); }

// Tile sets go first, taking their nodes out of their layers; textures after.
LevelBackdrop::~LevelBackdrop()
{
    m_TileSets.clear();
    m_Textures.clear();
}

void LevelBackdrop::Load(ZUtil::BinaryReader& reader)
{
    reader.ReadTypeIdentifier(Format::TypeIdentifier, Format::WrongTypeMessage);
    std::int32_t const textureCount = reader.ReadInt32();
    if (textureCount == Format::TextureGroupCount) {
        std::string key;
        std::string fileName;
        reader.ReadString(key);
        reader.ReadString(fileName);
        LoadTextureGroup(key, fileName);
    } else {
        for (std::int32_t i = 0; i < textureCount; ++i) {
            m_Textures.push_back(std::make_shared<Texture>(reader));
        }
    }
    std::int32_t const tileSetCount = reader.ReadInt32();
    for (std::int32_t i = 0; i < tileSetCount; ++i) {
        auto tileSet = std::make_shared<TileSet>(reader, m_Textures);
        std::shared_ptr<LevelLayer> layer = m_Level->FindLayer(tileSet->GetLayerId());
        if (!layer) {
            Refuse(boost::format("backdrop: tile set %1% names layer %2%, which the level does not have") % i %
                   tileSet->GetLayerId());
        }
        tileSet->SetLayer(layer);
        m_TileSets.push_back(std::move(tileSet));
    }
}

// The group's textures are shared with the project, which keeps one group
// loaded across levels.
void LevelBackdrop::LoadTextureGroup(std::string const& key, std::string const& fileName)
{
    Project* project = m_Level->GetProject();
    if (project == nullptr) {
        Refuse(boost::format("backdrop: texture group \"%1%\" needs a project to load it from") % fileName);
    }
    m_Textures = project->GetTextureGroup(key, fileName);
}

LevelBackdrop::TileSet::TileSet(ZUtil::BinaryReader& reader, TextureList const& textures)
{
    m_LayerId = reader.ReadUInt64();
    m_Depth = reader.ReadInt32();
    m_Blend = reader.ReadUInt32() != 0;
    std::int32_t const textureIndex = reader.ReadInt32();
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= textures.size()) {
        Refuse(boost::format("backdrop: tile set texture index %1% is outside the backdrop's %2% textures") %
               textureIndex % textures.size());
    }
    m_Texture = textures[static_cast<std::size_t>(textureIndex)];
    m_QuadCount = reader.ReadInt32();
    m_Bounds.lowerBound.x = reader.ReadFloat();
    m_Bounds.lowerBound.y = reader.ReadFloat();
    m_Bounds.upperBound.x = reader.ReadFloat();
    m_Bounds.upperBound.y = reader.ReadFloat();
    m_VertexType = reader.ReadUInt32();
    m_VertexOffset = reader.ReadInt32();
    m_TexCoordType = reader.ReadUInt32();
    m_TexCoordOffset = reader.ReadInt32();
    m_Stride = reader.ReadInt32();
    std::int32_t const length = reader.ReadInt32();
    m_VertexData = reader.ReadByteVector(length);
    CheckVertexData();
}

LevelBackdrop::TileSet::~TileSet() = default;

void LevelBackdrop::TileSet::CheckVertexData() const
{
    if (m_QuadCount < 0 || m_QuadCount > Format::MaxQuads) {
        Refuse(boost::format("backdrop: tile set has %1% quads; a tile set holds 0 to %2%") % m_QuadCount %
               Format::MaxQuads);
    }
    if (!m_Bounds.IsValid()) {
        Refuse(boost::format("backdrop: tile set bounds are not a box"));
    }
    int const vertexSize = Format::ComponentSize(m_VertexType);
    int const texCoordSize = Format::ComponentSize(m_TexCoordType);
    if (vertexSize == 0 || texCoordSize == 0) {
        Refuse(boost::format("backdrop: tile set component types 0x%1$x and 0x%2$x are not both vertex types") %
               m_VertexType % m_TexCoordType);
    }
    if (m_VertexOffset < 0 || m_TexCoordOffset < 0 || m_Stride < 0) {
        Refuse(boost::format("backdrop: tile set offsets (%1%, %2%) and stride %3% must not be negative") %
               m_VertexOffset % m_TexCoordOffset % m_Stride);
    }
    if (m_QuadCount == 0) {
        return;
    }
    std::int64_t const vertices = std::int64_t{m_QuadCount} * Format::VerticesPerQuad;
    auto const length = static_cast<std::int64_t>(m_VertexData.size());
    if (!FitsVertexData(m_VertexOffset, m_Stride, vertexSize, vertices, length) ||
        !FitsVertexData(m_TexCoordOffset, m_Stride, texCoordSize, vertices, length)) {
        Refuse(boost::format("backdrop: tile set vertex data of %1% bytes is too short for %2% quads") % length %
               m_QuadCount);
    }
}

void LevelBackdrop::TileSet::SetLayer(std::shared_ptr<LevelLayer> const& layer)
{
    m_Layer = layer;
    m_RenderNode = layer->GetRenderLayer()->CreateNode(m_Bounds);
    m_RenderNode->SetDepth(m_Depth);
    m_RenderNode->SetDelegate(this);
}

void LevelBackdrop::TileSet::Render(ZRenderer::Renderer& renderer)
{
    float const alpha = m_Layer->GetAlpha();
    ZRenderer::RenderState state(renderer);
    state.blend = m_Blend || alpha < 1.0f;
    state.vertexArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    if (state.blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindTexture(GL_TEXTURE_2D, m_Texture->GetName());
    unsigned char const* data = m_VertexData.data();
    glVertexPointer(Format::ComponentsPerVertex, m_VertexType, m_Stride, data + m_VertexOffset);
    glTexCoordPointer(Format::ComponentsPerVertex, m_TexCoordType, m_Stride, data + m_TexCoordOffset);
    renderer.DrawQuads(m_QuadCount);
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace App
