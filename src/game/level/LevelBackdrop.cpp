/*
 * Loads a level's backdrop, textures plus tile sets of textured quads, from a binary stream and
 * draws it through render nodes. Each tile set is read, checked and brought to float vertices,
 * then attached to its layer, and with draw savings on it is analysed for opaque quads. That
 * analysis feeds two things: the cover and ink areas reported to the renderer, and a reordering
 * that lets Render draw opaque quads unblended before the rest. The vertex bytes, the type, offset
 * and stride members and the quad bounds describe one another, so they must change together.
 */
#include "game/level/LevelBackdrop.h"

#include "game/level/DrawSavings.h"
#include "game/level/LevelBackdropFormat.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"

#include "engine/core/Engine.h"
#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/QuadCover.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <boost/format.hpp>

#include <cstring>
#include <utility>

namespace App {

namespace Format = LevelBackdropFormat;
using ZRenderer::OpacityProbe;
using ZRenderer::QuadCorners;
using ZRenderer::QuadShape;

// Draw hands its whole range to one DrawQuads call without splitting it, so the format may not
// allow more quads than one draw takes.
static_assert(Format::MaxQuads == ZRenderer::Renderer::MaxQuadsPerDraw);

namespace {

[[noreturn]] void Refuse(boost::format const& message) { throw ZUtil::InvalidDataException(message.str()); }

// Whether `count` vertices of `componentSize`-byte pairs, the first at
// `offset` and each `stride` bytes after the one before, lie within `length` bytes.
bool FitsVertexData(std::int64_t offset, std::int64_t stride, int componentSize, std::int64_t count,
                    std::int64_t length)
{
    // Worked in 64 bits so that large file values cannot overflow. The last vertex needs only its
    // own bytes, not a full stride: four float pairs at offset 8 with stride 16 need 8 + 3 * 16 +
    // 8 = 64 bytes.
    std::int64_t const vertexBytes = std::int64_t{Format::ComponentsPerVertex} * componentSize;
    std::int64_t const step = stride == 0 ? vertexBytes : stride; // GL reads 0 as tightly packed
    return offset + (count - 1) * step + vertexBytes <= length;
}

// The component at `at` of that type, as GL reads it into a float: integers
// as they are, fixed point as 16.16.
float ReadComponent(std::uint32_t type, unsigned char const* at)
{
    // Values are copied out with memcpy because file offsets and strides need not align them.
    // Types without a known size are refused by CheckVertexData before this runs, and the default
    // case reads a float.
    switch (type) {
    case Format::TypeByte: return static_cast<float>(static_cast<std::int8_t>(*at));
    case Format::TypeShort: {
        std::int16_t value = 0;
        std::memcpy(&value, at, sizeof value);
        return static_cast<float>(value);
    }
    case Format::TypeFixed: {
        std::int32_t value = 0;
        std::memcpy(&value, at, sizeof value);
        // For example 98304 (0x18000) becomes 1.5.
        return static_cast<float>(value) / 65536.0f;
    }
    default: {
        float value = 0.0f;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    }
}

// Reordering checks every blended quad against every opaque one after it;
// beyond this many pairs a tile set keeps its order and its one blended draw.
constexpr std::int64_t MaxOrderChecks = 4'000'000;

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
    // This one count value is a marker rather than a number: a key and file name follow it instead
    // of the textures themselves.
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
        // The textures must be loaded by now, since the tile set picks its own by index while it
        // is being read.
        auto tileSet = std::make_shared<TileSet>(reader, m_Textures);
        std::shared_ptr<LevelLayer> layer = m_Level->FindLayer(tileSet->GetLayerId());
        if (!layer) {
            Refuse(boost::format("backdrop: tile set %1% names layer %2%, which the level does not have") % i %
                   tileSet->GetLayerId());
        }
        tileSet->SetLayer(layer);
        if (DrawSavingsEnabled()) {
            tileSet->PrepareOpaqueDraws();
        }
        // The list holds pointers, so its growth does not move a tile set whose address SetLayer
        // has given to a render node.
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

// The reads follow the stream's field order and cannot be rearranged. CheckVertexData has to come
// before KeepVerticesAsFloats, which reads the bytes without bounds checks of its own.
LevelBackdrop::TileSet::TileSet(ZUtil::BinaryReader& reader, TextureList const& textures)
{
    m_LayerId = reader.ReadUInt64();
    m_Depth = reader.ReadInt32();
    m_Blend = reader.ReadUInt32() != 0;
    std::int32_t const textureIndex = reader.ReadInt32();
    // With three textures, indexes 0 to 2 pass. The sign is tested before the cast to an unsigned
    // type.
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
    KeepVerticesAsFloats();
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
    // A negative offset would point before the buffer and could still pass the length test below,
    // which looks only at the end of the data.
    if (m_VertexOffset < 0 || m_TexCoordOffset < 0 || m_Stride < 0) {
        Refuse(boost::format("backdrop: tile set offsets (%1%, %2%) and stride %3% must not be negative") %
               m_VertexOffset % m_TexCoordOffset % m_Stride);
    }
    // An empty tile set needs no vertex data, and the length formula counts on at least one
    // vertex.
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

// Rewrites other vertex types as interleaved floats x, y, u, v, the layout PrepareOpaqueDraws can
// read. Data that is already float in both arrays keeps its own offsets and stride.
void LevelBackdrop::TileSet::KeepVerticesAsFloats()
{
    if (m_QuadCount == 0 || (m_VertexType == Format::TypeFloat && m_TexCoordType == Format::TypeFloat)) {
        return;
    }
    int const vertexSize = Format::ComponentSize(m_VertexType);
    int const texCoordSize = Format::ComponentSize(m_TexCoordType);
    // GL reads a stride of 0 as tightly packed, each array on its own.
    auto const step = [this](int size) { return m_Stride != 0 ? m_Stride : Format::ComponentsPerVertex * size; };
    std::size_t const vertices = static_cast<std::size_t>(m_QuadCount) * Format::VerticesPerQuad;
    std::vector<float> floats(vertices * 4);
    for (std::size_t v = 0; v < vertices; ++v) {
        // With a stride of 0 the two arrays step separately: a pair of shorts moves on by 4 bytes,
        // a pair of floats by 8.
        unsigned char const* const position = m_VertexData.data() + m_VertexOffset + v * step(vertexSize);
        unsigned char const* const texCoord = m_VertexData.data() + m_TexCoordOffset + v * step(texCoordSize);
        floats[4 * v] = ReadComponent(m_VertexType, position);
        floats[4 * v + 1] = ReadComponent(m_VertexType, position + vertexSize);
        floats[4 * v + 2] = ReadComponent(m_TexCoordType, texCoord);
        floats[4 * v + 3] = ReadComponent(m_TexCoordType, texCoord + texCoordSize);
    }
    // The floats are built in a separate buffer first because the old bytes are still being read
    // until the loop ends. A quad of short pairs grows from 32 bytes to 64.
    m_VertexData.resize(floats.size() * sizeof(float));
    std::memcpy(m_VertexData.data(), floats.data(), m_VertexData.size());
    m_VertexType = Format::TypeFloat;
    m_TexCoordType = Format::TypeFloat;
    m_VertexOffset = 0;
    // Positions now start at byte 0, coordinates at byte 8, and vertices lie 16 bytes apart.
    m_TexCoordOffset = 2 * static_cast<std::int32_t>(sizeof(float));
    m_Stride = 4 * static_cast<std::int32_t>(sizeof(float));
}

// The node keeps a plain pointer to this tile set as its delegate, so the tile set must stay at
// one address while the node can call it. m_Layer is set first because Render uses it unchecked.
void LevelBackdrop::TileSet::SetLayer(std::shared_ptr<LevelLayer> const& layer)
{
    m_Layer = layer;
    m_RenderNode = layer->GetRenderLayer()->CreateNode(m_Bounds);
    m_RenderNode->SetDepth(m_Depth);
    m_RenderNode->SetDelegate(this);
}

// Classifies every quad, stores the opaque and ink areas, and then moves opaque quads to the front
// if that cannot change the picture. Each early return leaves the vertex order as loaded.
void LevelBackdrop::TileSet::PrepareOpaqueDraws()
{
    // Float positions and coordinates interleaved in whole quads of
    // 4 x stride bytes, as the builder writes them, are read and moved.
    std::int64_t const quadBytes = std::int64_t{Format::VerticesPerQuad} * m_Stride;
    // The size test is stricter than CheckVertexData, because whole quads are copied, padding
    // included. One quad with stride 20 and coordinates at offset 8 passes there with 76 bytes but
    // needs 80 here.
    if (m_QuadCount == 0 || m_VertexType != GL_FLOAT || m_TexCoordType != GL_FLOAT || m_Stride == 0 ||
        m_VertexOffset + 8 > m_Stride || m_TexCoordOffset + 8 > m_Stride ||
        static_cast<std::int64_t>(m_VertexData.size()) < quadBytes * m_QuadCount) {
        return;
    }
    auto const read = [this](int vertex, int offset, int component) {
        float value = 0.0f;
        std::memcpy(&value, m_VertexData.data() + std::int64_t{vertex} * m_Stride + offset + 4 * component,
                    sizeof value);
        return value;
    };
    std::vector<QuadShape> quads;
    std::int64_t opaqueCount = 0;
    OpacityProbe probe(*m_Texture);
    for (int q = 0; q < m_QuadCount; ++q) {
        QuadCorners corners;
        for (int c = 0; c < 4; ++c) {
            corners.x[c] = read(4 * q + c, m_VertexOffset, 0);
            corners.y[c] = read(4 * q + c, m_VertexOffset, 1);
            corners.u[c] = read(4 * q + c, m_TexCoordOffset, 0);
            corners.v[c] = read(4 * q + c, m_TexCoordOffset, 1);
        }
        QuadShape const shape = ZRenderer::ShapeOfQuad(corners, probe);
        opaqueCount += shape.opaque ? 1 : 0;
        quads.push_back(shape);
    }

    // Kept in the same order as the vertex data, since Draw uses quad indexes for both.
    for (QuadShape const& q : quads) {
        m_QuadBounds.push_back(q.bounds);
    }
    ZRenderer::QuadCover cover = ZRenderer::FindQuadCover(quads, m_Blend, probe);
    m_OpaqueRects = std::move(cover.opaque);
    m_InkRects = std::move(cover.ink);
    m_AllQuads = cover.all;
    // Set before the reordering is decided, because the areas hold whichever order the quads end
    // up in.
    m_InkKnown = true;
    m_QuadsApart = ZRenderer::RectanglesApart(m_QuadBounds);

    // Opaque quads move ahead of the blended ones; a blended quad that an
    // opaque one after it overlaps would then be drawn over it instead.
    // Quads all apart overlap nowhere.
    if (!m_Blend || opaqueCount == 0 ||
        (!m_QuadsApart && (m_QuadCount - opaqueCount) * opaqueCount > MaxOrderChecks)) {
        // An unblended set gains nothing from the move, as Render already draws it unblended at
        // full alpha. 1,000 opaque and 5,000 blended quads that are not all apart would make
        // 5,000,000 pairs, over the limit.
        return;
    }
    // Only a blended quad i ahead of an opaque quad j matters, as this is the pair whose order the
    // move would swap. A single overlapping pair keeps the whole set in its loaded order.
    for (std::size_t j = 0; !m_QuadsApart && j < quads.size(); ++j) {
        for (std::size_t i = 0; quads[j].opaque && i < j; ++i) {
            if (!quads[i].opaque && ZRenderer::InteriorsOverlap(quads[i].bounds, quads[j].bounds)) {
                return;
            }
        }
    }
    std::vector<unsigned char> ordered(m_VertexData);
    auto const size = static_cast<std::size_t>(quadBytes);
    std::size_t next = 0;
    // Two passes keep the order within each group: blended, opaque, blended, opaque at 0 to 3
    // becomes 1, 3, 0, 2. Blended quads that overlap each other therefore still blend in the same
    // sequence.
    for (bool opaque : {true, false}) {
        for (std::size_t q = 0; q < quads.size(); ++q) {
            if (quads[q].opaque == opaque) {
                std::memcpy(ordered.data() + next * size, m_VertexData.data() + q * size, size);
                // Moved in step with the vertices; the source is the untouched quads list, so no
                // bounds are overwritten before they are read.
                m_QuadBounds[next] = quads[q].bounds;
                ++next;
            }
        }
    }
    m_VertexData = std::move(ordered);
    m_OpaqueQuadCount = static_cast<std::int32_t>(opaqueCount);
}

void LevelBackdrop::TileSet::AddOpaqueCover(ZRenderer::OpaqueCover& cover) const
{
    // Below full alpha nothing covers; above it GL clamps the colour to 1.
    if (!m_Layer || !(m_Layer->GetAlpha() >= 1.0f)) {
        // The negated comparison also turns away a NaN alpha.
        return;
    }
    for (b2AABB const& rect : m_OpaqueRects) {
        cover.Add(rect);
    }
}

void LevelBackdrop::TileSet::AddSolid(ZRenderer::OpaqueCover& solid) const
{
    // Where quads overlap, one would blend over another.
    if (m_QuadsApart) {
        AddOpaqueCover(solid);
    }
}

void LevelBackdrop::TileSet::AddInk(ZRenderer::InkArea& ink) const
{
    if (!m_InkKnown || !m_Layer) {
        // Without the analysis or a layer the extent is unknown, so the tile set claims everything
        // rather than too little.
        ink.AddAll();
        return;
    }
    // As Render decides: unblended, see-through texels are written too.
    float const alpha = m_Layer->GetAlpha();
    // This must stay the same test as in Render, or the reported ink would not match what is
    // drawn.
    if (!(m_Blend || alpha < 1.0f)) {
        ink.Add(m_AllQuads);
        return;
    }
    for (b2AABB const& rect : m_InkRects) {
        ink.Add(rect);
    }
}

void LevelBackdrop::TileSet::Render(ZRenderer::Renderer& renderer)
{
    float const alpha = m_Layer->GetAlpha();
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBindTexture(GL_TEXTURE_2D, m_Texture->GetName());
    bool const blend = m_Blend || alpha < 1.0f;
    // Opaque texels at full alpha come out the same blended or not.
    int const unblended = blend && alpha >= 1.0f ? m_OpaqueQuadCount : 0;
    // With 10 quads, 4 of them opaque and in front, full alpha draws 0 to 3 unblended and 4 to 9
    // blended. At alpha 0.5 the first call has a count of 0 and returns, and all 10 are blended.
    Draw(renderer, false, 0, unblended);
    Draw(renderer, blend, unblended, m_QuadCount - unblended);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void LevelBackdrop::TileSet::Draw(ZRenderer::Renderer& renderer, bool blend, int first, int count)
{
    if (count <= 0) {
        return;
    }
    // The GL copies every vertex between the lowest and highest index a draw
    // uses, so the quads that reach the scissor box are gathered into an
    // array of their own, in their order.
    renderer.KeepQuadsWithin(first, count, m_QuadBounds, m_Kept);
    // m_QuadBounds is filled only by PrepareOpaqueDraws, so the call above may have been given an
    // empty list.
    if (m_Kept.empty()) {
        return;
    }
    unsigned char const* data = m_VertexData.data();
    // If every quad is kept, the stored array is drawn in place from first. Otherwise the kept
    // indexes, which count from the start of the whole array, are packed together: 5 and 8 out of
    // 4 to 9 become quads 0 and 1, drawn with first 0 and count 2.
    if (static_cast<int>(m_Kept.size()) < count) {
        auto const quadBytes = static_cast<std::size_t>(Format::VerticesPerQuad) * static_cast<std::size_t>(m_Stride);
        m_Gathered.resize(m_Kept.size() * quadBytes);
        for (std::size_t i = 0; i < m_Kept.size(); ++i) {
            std::memcpy(m_Gathered.data() + i * quadBytes,
                        m_VertexData.data() + static_cast<std::size_t>(m_Kept[i]) * quadBytes, quadBytes);
        }
        data = m_Gathered.data();
        first = 0;
        count = static_cast<int>(m_Kept.size());
    }
    // GL reads these client arrays at the draw itself, so the chosen buffer must stay unchanged
    // until DrawQuads. Whole quads were copied, so the same offsets and stride fit both buffers.
    glVertexPointer(Format::ComponentsPerVertex, m_VertexType, m_Stride, data + m_VertexOffset);
    glTexCoordPointer(Format::ComponentsPerVertex, m_TexCoordType, m_Stride, data + m_TexCoordOffset);
    ZRenderer::RenderState state(renderer);
    state.blend = blend;
    state.vertexArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    if (blend) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    renderer.DrawQuads(first, count);
}

} // namespace App
