#pragma once

#include "assetwriter/StreamWriter.h"
#include "assetwriter/TextureWriter.h"

#include "game/level/LevelBackdropFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace AssetWriter {

// One textured quad of a tile set: its corners in layer coordinates and the
// texture coordinates at those corners.
struct TileQuad {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// One tile set record, written field by field as given, so that tests can
// write damaged records too.
struct TileSetRecord {
    std::uint64_t layerId = 0;
    std::int32_t depth = 0;
    std::uint32_t blend = 0;
    std::int32_t textureIndex = 0;
    std::int32_t quadCount = 0;
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // lower x, lower y, upper x, upper y
    std::uint32_t vertexType = App::LevelBackdropFormat::TypeFloat;
    std::int32_t vertexOffset = 0;
    std::uint32_t texCoordType = App::LevelBackdropFormat::TypeFloat;
    std::int32_t texCoordOffset = 8;
    std::int32_t stride = 16;
    std::vector<unsigned char> vertexData;
    // Written in place of vertexData.size() when set.
    std::optional<std::int32_t> dataLength;
};

// A tile set of float quads, interleaved as x, y, u, v per vertex, four
// vertices a quad (lower left, lower right, upper left, upper right), with
// bounds around all of them.
TileSetRecord MakeTileSet(std::uint64_t layerId, std::int32_t textureIndex, std::vector<TileQuad> const& quads);

struct BackdropRecord {
    // Inline textures, written when no texture group is given.
    std::vector<TextureRecord> textures;
    // A texture group shared through the project: key and file name.
    std::optional<std::pair<std::string, std::string>> textureGroup;
    // Written in place of the texture count when set.
    std::optional<std::int32_t> textureCount;
    std::vector<TileSetRecord> tileSets;
    std::optional<std::int32_t> tileSetCount;
};

// Appends the block: type identifier, textures or texture group, tile sets.
void WriteLevelBackdrop(StreamWriter& out, BackdropRecord const& backdrop);

} // namespace AssetWriter
