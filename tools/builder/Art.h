#pragma once

#include "builder/Canvas.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/TextureWriter.h"

#include <string>
#include <vector>

namespace Builder {

// One clip of a drawn sprite: its name, rate and the frames it shows.
struct ArtClip {
    std::string name;
    int ticksPerSecond = 10;
    std::vector<int> frames;
};

// The sprites the builder draws, by the name templates use in "art". Each
// becomes one animation set: a sheet texture and named clips. The first clip
// has id 0, so an actor without a "defaultAnimation" plays it.
bool HasArt(std::string const& name);
std::vector<std::string> ArtNames();
AssetWriter::AnimationSetRecord DrawArt(std::string const& name);

// The clips of a drawn sprite, for checks of level data.
std::vector<ArtClip> ArtClips(std::string const& name);

// The game's icon, size x size pixels: the hero standing, drawn at that size.
Canvas DrawIcon(int size);

// A canvas as one uncompressed RGBA texture level.
AssetWriter::TextureRecord ToTexture(Canvas const& canvas);

// Backdrop textures: the tile atlas, the sky and the far hills.
namespace Tile {
// Tiles of the atlas, each a 32 x 32 cell of a 128 x 128 texture.
enum Index { GrassTop = 0, Dirt = 1, Stone = 2, Plank = 3, GrassTopLeft = 4, GrassTopRight = 5, Water = 6, Brick = 7 };
constexpr int Size = 32;
constexpr int AtlasSize = 128;
} // namespace Tile
Canvas DrawTileAtlas();
Canvas DrawSky(int world);
Canvas DrawHills(int world);

} // namespace Builder
