#include "game/level/LevelBackdrop.h"

#include "game/level/DrawSavings.h"
#include "game/level/LevelBackdropFormat.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"

#include "engine/core/Engine.h"
#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <boost/format.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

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

// Reordering checks every blended quad against every opaque one after it;
// beyond this many pairs a tile set keeps its order and its one blended draw.
constexpr std::int64_t MaxOrderChecks = 4'000'000;

struct QuadShape {
    b2AABB bounds;
    bool rectangle; // its sides run along the axes
    bool opaque;
    // Texture coordinates at the lower-left and upper-right corners, when u
    // runs along x and v along y.
    std::optional<std::array<float, 4>> texture;
};

// A partly see-through quad still hides what lies below its opaque parts:
// in columns of this many texels, the rows from its lower and upper edges
// that are opaque all across count as cover.
constexpr float BandColumnTexels = 16.0f;
constexpr int MaxBandColumns = 64;
// Halvings of the band height; the last one is below a texel for any
// texture of up to 4096 rows.
constexpr int BandSearchSteps = 12;

// Level data decides how many texels a tile set has looked at: past this
// many, what is left counts as see-through, which only saves less.
constexpr double MaxTexelChecks = 64.0 * 1024.0 * 1024.0;
// The cover a tile set adds every frame is capped the same way.
constexpr std::size_t MaxCoverRects = 4096;

class OpacityProbe {
public:
    using Test = bool (ZRenderer::OpenGLESTexture2D::*)(float, float, float, float) const;

    explicit OpacityProbe(ZRenderer::OpenGLESTexture2D const& texture) : m_Texture(texture) {}

    bool IsOpaque(float u0, float v0, float u1, float v1) { return Check(&ZRenderer::OpenGLESTexture2D::IsOpaque, u0, v0, u1, v1); }

    // Whether `test` holds for the texels in reach, while the budget lasts.
    bool Check(Test test, float u0, float v0, float u1, float v1)
    {
        auto const span = [](float a, float b, std::uint32_t size) {
            return std::min(std::fabs(static_cast<double>(b) - a) * size + 2.0, static_cast<double>(size));
        };
        double const cost = span(u0, u1, m_Texture.GetWidth()) * span(v0, v1, m_Texture.GetHeight());
        if (!(cost <= m_Left)) {
            return false;
        }
        m_Left -= cost;
        return (m_Texture.*test)(std::min(u0, u1), std::min(v0, v1), std::max(u0, u1), std::max(v0, v1));
    }
    std::uint32_t GetWidth() const { return m_Texture.GetWidth(); }

private:
    ZRenderer::OpenGLESTexture2D const& m_Texture;
    double m_Left = MaxTexelChecks;
};

// Per column, the fractions of the quad's height from its lower and from
// its upper edge whose texels all pass a test (all opaque, all see-through).
using Bands = std::vector<std::array<float, 2>>;

Bands FindBands(OpacityProbe& probe, OpacityProbe::Test test, std::array<float, 4> const& uv)
{
    auto const [ua, va, ub, vb] = uv;
    auto const passes = [&](float u0, float u1, float v0, float v1) { return probe.Check(test, u0, v0, u1, v1); };
    // The largest fraction t such that the rows from `from` to from + t (to - from) pass.
    auto const band = [&](float u0, float u1, float from, float to) {
        if (!passes(u0, u1, from, from)) {
            return 0.0f;
        }
        float lo = 0.0f, hi = 1.0f;
        if (passes(u0, u1, from, to)) {
            return 1.0f;
        }
        for (int step = 0; step < BandSearchSteps; ++step) {
            float const mid = (lo + hi) / 2.0f;
            (passes(u0, u1, from, from + mid * (to - from)) ? lo : hi) = mid;
        }
        return lo;
    };
    float const wanted = std::ceil(std::fabs(ub - ua) * static_cast<float>(probe.GetWidth()) / BandColumnTexels);
    int const columns =
        std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 1.0f, float{MaxBandColumns})) : MaxBandColumns;
    Bands bands;
    for (int i = 0; i < columns; ++i) {
        float const u0 = ua + (ub - ua) * static_cast<float>(i) / static_cast<float>(columns);
        float const u1 = ua + (ub - ua) * static_cast<float>(i + 1) / static_cast<float>(columns);
        bands.push_back({band(u0, u1, va, vb), band(u0, u1, vb, va)});
    }
    return bands;
}

// The quad's columns, `bands.size()` of them.
b2AABB BandColumn(b2AABB const& quad, std::size_t i, std::size_t columns)
{
    float const width = quad.upperBound.x - quad.lowerBound.x;
    b2AABB column = quad;
    column.lowerBound.x = quad.lowerBound.x + width * static_cast<float>(i) / static_cast<float>(columns);
    column.upperBound.x = quad.lowerBound.x + width * static_cast<float>(i + 1) / static_cast<float>(columns);
    return column;
}

void AddOpaqueBands(b2AABB const& quad, Bands const& bands, std::vector<b2AABB>& cover)
{
    float const height = quad.upperBound.y - quad.lowerBound.y;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        b2AABB const column = BandColumn(quad, i, bands.size());
        if (bands[i][0] > 0.0f) {
            b2AABB lower = column;
            lower.upperBound.y = quad.lowerBound.y + bands[i][0] * height;
            cover.push_back(lower);
        }
        if (bands[i][1] > 0.0f) {
            b2AABB upper = column;
            upper.lowerBound.y = quad.upperBound.y - bands[i][1] * height;
            cover.push_back(upper);
        }
    }
}

// Each column less its see-through bands along the lower and upper edges;
// nothing of a column that is see-through all through.
void AddInkBands(b2AABB const& quad, Bands const& seeThrough, std::vector<b2AABB>& ink)
{
    float const height = quad.upperBound.y - quad.lowerBound.y;
    for (std::size_t i = 0; i < seeThrough.size(); ++i) {
        if (seeThrough[i][0] >= 1.0f) {
            continue;
        }
        b2AABB column = BandColumn(quad, i, seeThrough.size());
        column.lowerBound.y = quad.lowerBound.y + seeThrough[i][0] * height;
        column.upperBound.y = quad.upperBound.y - seeThrough[i][1] * height;
        ink.push_back(column);
    }
}

// Joins rectangles that share a side into one, first in columns, then in rows.
std::vector<b2AABB> JoinRectangles(std::vector<b2AABB> rects)
{
    auto const join = [&rects](auto key, auto touches, auto extend) {
        std::sort(rects.begin(), rects.end(), [&](b2AABB const& a, b2AABB const& b) { return key(a) < key(b); });
        std::vector<b2AABB> joined;
        for (b2AABB const& r : rects) {
            if (!joined.empty() && touches(joined.back(), r)) {
                extend(joined.back(), r);
            } else {
                joined.push_back(r);
            }
        }
        rects = std::move(joined);
    };
    join([](b2AABB const& r) { return std::make_tuple(r.lowerBound.x, r.upperBound.x, r.lowerBound.y); },
         [](b2AABB const& a, b2AABB const& b) {
             return a.lowerBound.x == b.lowerBound.x && a.upperBound.x == b.upperBound.x &&
                    b.lowerBound.y <= a.upperBound.y;
         },
         [](b2AABB& a, b2AABB const& b) { a.upperBound.y = std::max(a.upperBound.y, b.upperBound.y); });
    join([](b2AABB const& r) { return std::make_tuple(r.lowerBound.y, r.upperBound.y, r.lowerBound.x); },
         [](b2AABB const& a, b2AABB const& b) {
             return a.lowerBound.y == b.lowerBound.y && a.upperBound.y == b.upperBound.y &&
                    b.lowerBound.x <= a.upperBound.x;
         },
         [](b2AABB& a, b2AABB const& b) { a.upperBound.x = std::max(a.upperBound.x, b.upperBound.x); });
    return rects;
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
        if (DrawSavingsEnabled()) {
            tileSet->PrepareOpaqueDraws();
        }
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

void LevelBackdrop::TileSet::PrepareOpaqueDraws()
{
    // Float positions and coordinates interleaved in whole quads of
    // 4 x stride bytes, as the builder writes them, are read and moved.
    std::int64_t const quadBytes = std::int64_t{Format::VerticesPerQuad} * m_Stride;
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
        float x[4], y[4], u[4], v[4];
        for (int c = 0; c < 4; ++c) {
            x[c] = read(4 * q + c, m_VertexOffset, 0);
            y[c] = read(4 * q + c, m_VertexOffset, 1);
            u[c] = read(4 * q + c, m_TexCoordOffset, 0);
            v[c] = read(4 * q + c, m_TexCoordOffset, 1);
        }
        QuadShape shape{};
        shape.bounds.lowerBound.Set(*std::min_element(x, x + 4), *std::min_element(y, y + 4));
        shape.bounds.upperBound.Set(*std::max_element(x, x + 4), *std::max_element(y, y + 4));
        // Corners bottom-left, bottom-right, top-left, top-right.
        shape.rectangle = x[0] == x[2] && x[1] == x[3] && y[0] == y[1] && y[2] == y[3] && shape.bounds.IsValid();
        shape.opaque = probe.IsOpaque(*std::min_element(u, u + 4), *std::min_element(v, v + 4),
                                      *std::max_element(u, u + 4), *std::max_element(v, v + 4));
        if (shape.rectangle && u[0] == u[2] && u[1] == u[3] && v[0] == v[1] && v[2] == v[3] && x[0] < x[1] &&
            y[0] < y[2]) {
            shape.texture = std::array<float, 4>{u[0], v[0], u[1], v[2]};
        }
        opaqueCount += shape.opaque ? 1 : 0;
        quads.push_back(shape);
    }

    std::vector<b2AABB> cover;
    std::vector<b2AABB> ink;
    b2AABB all = quads.front().bounds;
    // Repeated tiles share their texture coordinates: their bands are found once.
    std::map<std::array<float, 4>, Bands> opaqueBands;
    std::map<std::array<float, 4>, Bands> seeThroughBands;
    auto const bandsOf = [&probe](auto& found, OpacityProbe::Test test, std::array<float, 4> const& uv) -> Bands const& {
        auto at = found.find(uv);
        if (at == found.end()) {
            at = found.emplace(uv, FindBands(probe, test, uv)).first;
        }
        return at->second;
    };
    for (QuadShape const& q : quads) {
        all.Combine(q.bounds);
        m_QuadBounds.push_back(q.bounds);
        // Unblended, every texel overwrites what lies below, opaque or not.
        if (q.rectangle && (q.opaque || !m_Blend)) {
            cover.push_back(q.bounds);
        } else if (q.texture) {
            AddOpaqueBands(q.bounds, bandsOf(opaqueBands, &ZRenderer::OpenGLESTexture2D::IsOpaque, *q.texture), cover);
        }
        // Blended, see-through texels leave the pixels below as they were.
        if (q.texture && !q.opaque) {
            AddInkBands(q.bounds, bandsOf(seeThroughBands, &ZRenderer::OpenGLESTexture2D::IsSeeThrough, *q.texture),
                        ink);
        } else {
            ink.push_back(q.bounds);
        }
    }
    m_OpaqueRects = JoinRectangles(std::move(cover));
    if (m_OpaqueRects.size() > MaxCoverRects) {
        m_OpaqueRects.resize(MaxCoverRects);
    }
    m_InkRects = JoinRectangles(std::move(ink));
    if (m_InkRects.size() > MaxCoverRects) {
        m_InkRects.assign(1, all);
    }
    m_AllQuads = all;
    m_InkKnown = true;
    m_QuadsApart = ZRenderer::RectanglesApart(m_QuadBounds);

    // Opaque quads move ahead of the blended ones; a blended quad that an
    // opaque one after it overlaps would then be drawn over it instead.
    // Quads all apart overlap nowhere.
    if (!m_Blend || opaqueCount == 0 ||
        (!m_QuadsApart && (m_QuadCount - opaqueCount) * opaqueCount > MaxOrderChecks)) {
        return;
    }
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
    for (bool opaque : {true, false}) {
        for (std::size_t q = 0; q < quads.size(); ++q) {
            if (quads[q].opaque == opaque) {
                std::memcpy(ordered.data() + next * size, m_VertexData.data() + q * size, size);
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
        ink.AddAll();
        return;
    }
    // As Render decides: unblended, see-through texels are written too.
    float const alpha = m_Layer->GetAlpha();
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
    if (m_Kept.empty()) {
        return;
    }
    unsigned char const* data = m_VertexData.data();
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
