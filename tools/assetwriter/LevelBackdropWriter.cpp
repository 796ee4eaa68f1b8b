/*
 * Builds tile sets from quads and writes a level's backdrop block. MakeTileSet packs the quads
 * into raw vertex bytes and computes their bounds; WriteLevelBackdrop then writes the textures, or
 * a reference to a texture group, followed by the tile sets. The writers copy fields as they stand
 * and check nothing, so a record changed after MakeTileSet is written with the change.
 */
#include "assetwriter/LevelBackdropWriter.h"

#include <algorithm>

namespace AssetWriter {

namespace Format = App::LevelBackdropFormat;

TileSetRecord MakeTileSet(std::uint64_t layerId, std::int32_t textureIndex, std::vector<TileQuad> const& quads)
{
    TileSetRecord tileSet;
    tileSet.layerId = layerId;
    tileSet.textureIndex = textureIndex;
    tileSet.quadCount = static_cast<std::int32_t>(quads.size());
    StreamWriter data;
    bool first = true;
    for (TileQuad const& q : quads) {
        // Each corner is x, y, u, v: four floats, 16 bytes, matching the record's default stride
        // of 16 and texture coordinate offset of 8. A quad takes 64 bytes.
        float const corners[4][4] = {
            {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x0, q.y1, q.u0, q.v1}, {q.x1, q.y1, q.u1, q.v1}};
        for (auto const& corner : corners) {
            for (float value : corner) {
                data.WriteFloat(value);
            }
        }
        float* b = tileSet.bounds;
        // The first quad sets the bounds, since starting from the record's zeros would pull in the
        // origin: a quad from 10 to 20 would get a lower x of 0. Taking both x0 and x1 keeps lower
        // below upper for a mirrored quad too.
        b[0] = first ? std::min(q.x0, q.x1) : std::min({b[0], q.x0, q.x1});
        b[1] = first ? std::min(q.y0, q.y1) : std::min({b[1], q.y0, q.y1});
        b[2] = first ? std::max(q.x0, q.x1) : std::max({b[2], q.x0, q.x1});
        b[3] = first ? std::max(q.y0, q.y1) : std::max({b[3], q.y0, q.y1});
        first = false;
    }
    tileSet.vertexData = data.GetBytes();
    if (tileSet.vertexData.empty()) {
        tileSet.vertexData.assign(1, 0); // the format asks for at least one byte
    }
    return tileSet;
}

namespace {

void WriteTileSet(StreamWriter& out, TileSetRecord const& tileSet)
{
    out.WriteUInt64(tileSet.layerId);
    out.WriteInt32(tileSet.depth);
    out.WriteUInt32(tileSet.blend);
    out.WriteInt32(tileSet.textureIndex);
    out.WriteInt32(tileSet.quadCount);
    for (float value : tileSet.bounds) {
        out.WriteFloat(value);
    }
    out.WriteUInt32(tileSet.vertexType);
    out.WriteInt32(tileSet.vertexOffset);
    out.WriteUInt32(tileSet.texCoordType);
    out.WriteInt32(tileSet.texCoordOffset);
    out.WriteInt32(tileSet.stride);
    // Only the stated length can be overridden; the bytes after it are always the whole of
    // vertexData.
    out.WriteInt32(tileSet.dataLength.value_or(static_cast<std::int32_t>(tileSet.vertexData.size())));
    out.WriteBytes(tileSet.vertexData);
}

} // namespace

void WriteLevelBackdrop(StreamWriter& out, BackdropRecord const& backdrop)
{
    out.WriteTypeIdentifier(Format::TypeIdentifier.data());
    // A texture group wins over inline textures, which are then not written. TextureGroupCount
    // stands in the place of the count, and the group's key and file name follow.
    if (backdrop.textureGroup) {
        out.WriteInt32(backdrop.textureCount.value_or(Format::TextureGroupCount));
        out.WriteString(backdrop.textureGroup->first);
        out.WriteString(backdrop.textureGroup->second);
    } else {
        out.WriteInt32(backdrop.textureCount.value_or(static_cast<std::int32_t>(backdrop.textures.size())));
        for (TextureRecord const& texture : backdrop.textures) {
            WriteTexture(out, texture);
        }
    }
    out.WriteInt32(backdrop.tileSetCount.value_or(static_cast<std::int32_t>(backdrop.tileSets.size())));
    for (TileSetRecord const& tileSet : backdrop.tileSets) {
        WriteTileSet(out, tileSet);
    }
}

} // namespace AssetWriter
