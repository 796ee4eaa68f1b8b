/*
 * Turns a sample game's levels, sounds, music and templates into AssetWriter records and saves
 * them as streams under the bundle directory. WriteLevels saves one stream per level:
 * MakeLevelRecord converts the level and has MakeBackdrop draw the textures and lay out the tile
 * quads. WriteProject saves a single stream that lists the levels with the same id, file and
 * properties, so both must be given the same SampleGame to agree. No state is kept between calls,
 * and either may run first.
 */
#include "builder/Art.h"
#include "builder/Bundle.h"

#include "assetwriter/LevelWriter.h"
#include "assetwriter/ProjectWriter.h"

#include "game/level/LevelFormat.h"
#include "game/level/LevelGeometryFormat.h"
#include "game/level/ProjectFormat.h"

#include <filesystem>

namespace Builder {

namespace {

namespace fs = std::filesystem;

// Backdrop textures of every level, by index.
enum BackdropTexture { TilesTexture = 0, SkyTexture = 1, HillsTexture = 2 };

// Tiles are cut in columns of this many cells, so the layer's culling skips
// what lies off screen.
constexpr int ChunkColumns = 16;

// The sky covers more than any screen; the hills repeat past the point the
// slowest camera reaches.
constexpr float SkyWidth = 4096.0f;
constexpr float SkyHeight = 1024.0f;
constexpr float HillWidth = 256.0f;
constexpr float HillHeight = 128.0f;

// The atlas holds four tiles a row, so the tile number gives its column by remainder and its row
// by division: tile 6 is column 2, row 1. Rows count from v = 0.
AssetWriter::TileQuad AtlasQuad(TileQuad const& tile)
{
    // Half a texel in, so linear filtering never reads the neighbouring tile.
    constexpr float Texel = 1.0f / Tile::AtlasSize;
    float const u = static_cast<float>((tile.tile % 4) * Tile::Size) / Tile::AtlasSize;
    float const v = static_cast<float>((tile.tile / 4) * Tile::Size) / Tile::AtlasSize;
    float const span = static_cast<float>(Tile::Size) / Tile::AtlasSize;
    AssetWriter::TileQuad q;
    q.x0 = static_cast<float>(tile.x);
    q.y0 = static_cast<float>(tile.y);
    q.x1 = static_cast<float>(tile.x + tile.size);
    q.y1 = static_cast<float>(tile.y + tile.size);
    q.u0 = u + Texel / 2;
    q.v0 = v + Texel / 2;
    q.u1 = u + span - Texel / 2;
    q.v1 = v + span - Texel / 2;
    return q;
}

AssetWriter::BackdropRecord MakeBackdrop(LevelSource const& level)
{
    AssetWriter::BackdropRecord backdrop;
    // The order must follow BackdropTexture, whose values index this list. All three are present
    // whatever the background, so the indices hold for every level.
    backdrop.textures = {ToTexture(DrawTileAtlas()), ToTexture(DrawSky(level.world)), ToTexture(DrawHills(level.world))};
    // The background "none" gives neither sky nor hills, "hills" gives both, and any other value
    // gives the sky alone.
    if (level.background != "none") {
        backdrop.tileSets.push_back(
            AssetWriter::MakeTileSet(LayerId::Sky, SkyTexture, {AssetWriter::TileQuad{-SkyWidth / 2, -SkyHeight / 2, SkyWidth, SkyHeight, 0, 0, 1, 1}}));
    }
    if (level.background == "hills") {
        std::vector<AssetWriter::TileQuad> hills;
        float const reach = static_cast<float>(level.width) * HillsParallax + 2048.0f;
        float const base = level.hillsTop - HillHeight;
        // The last quad may run past reach: for a reach of 2100 the quads start at -1024, -768 and
        // so on up to 2048, and end at 2304.
        for (float x = -1024.0f; x < reach; x += HillWidth) {
            hills.push_back(AssetWriter::TileQuad{x, base, x + HillWidth, level.hillsTop, 0, 0, 1, 1});
            // Below the hills, their bottom row stretched down past any view.
            hills.push_back(AssetWriter::TileQuad{x, base - 2048.0f, x + HillWidth, base, 0, 0, 1, 1.0f / HillHeight});
        }
        AssetWriter::TileSetRecord set = AssetWriter::MakeTileSet(LayerId::Hills, HillsTexture, hills);
        set.blend = 1;
        backdrop.tileSets.push_back(std::move(set));
    }
    std::map<int, std::vector<AssetWriter::TileQuad>> chunks;
    for (TileQuad const& tile : level.tiles) {
        // Keyed by the tile's left edge: x from 0 up to 16 tile widths falls in chunk 0, the next
        // 16 in chunk 1. A chunk without tiles gets no entry, and so no tile set.
        chunks[tile.x / (Tile::Size * ChunkColumns)].push_back(AtlasQuad(tile));
    }
    for (auto const& [chunk, quads] : chunks) {
        AssetWriter::TileSetRecord set = AssetWriter::MakeTileSet(LayerId::Main, TilesTexture, quads);
        set.blend = 1; // water and plank tiles are partly transparent
        backdrop.tileSets.push_back(std::move(set));
    }
    return backdrop;
}

} // namespace

AssetWriter::LevelRecord MakeLevelRecord(LevelSource const& level)
{
    AssetWriter::LevelRecord record;
    record.width = static_cast<float>(level.width);
    record.height = static_cast<float>(level.height);
    record.id = level.id;
    record.properties = level.properties;
    for (LayerSource const& layer : level.layers) {
        AssetWriter::LevelLayerRecord l;
        l.id = layer.id;
        l.parallax[0] = layer.parallax[0];
        l.parallax[1] = layer.parallax[1];
        l.clipped = layer.clipped ? 1 : 0;
        // Only a designed layer sets the size and its flag; for the others the record's own
        // defaults stay.
        if (layer.designed) {
            l.designSize[0] = DesignWidth;
            l.designSize[1] = DesignHeight;
            l.usesDesignSize = 1;
        }
        record.layers.push_back(l);
    }
    record.backdrop = MakeBackdrop(level);
    for (Polyline const& line : level.geometry) {
        AssetWriter::GeometryPolyline p;
        // Kind 2 alone is one-way; every other kind becomes solid.
        p.kind = line.kind == 2 ? App::LevelGeometryFormat::OneWayStrip : App::LevelGeometryFormat::SolidChain;
        p.closed = line.closed ? 1 : 0;
        for (auto const& point : line.points) {
            p.points.push_back({point[0], point[1]});
        }
        record.geometry.polylines.push_back(std::move(p));
    }
    for (PlacedObject const& object : level.objects) {
        record.objects.push_back(AssetWriter::LevelObjectEntry{object.record, object.layerId});
    }
    return record;
}

void WriteLevels(SampleGame const& game, std::string const& bundleDir)
{
    // Joined as plain text: the path operator would put a separator between the two, and could
    // drop bundleDir if Folder began with a slash.
    fs::path const folder = fs::path(bundleDir + App::LevelFormat::Folder);
    fs::create_directories(folder);
    for (LevelSource const& level : game.levels) {
        AssetWriter::StreamWriter out;
        AssetWriter::WriteLevel(out, MakeLevelRecord(level));
        out.SaveGzip((folder / level.file).string());
    }
}

void WriteProject(SampleGame const& game, std::string const& bundleDir)
{
    AssetWriter::ProjectFile project;
    project.properties = game.properties;
    for (LevelSource const& level : game.levels) {
        project.levels.push_back(AssetWriter::ProjectLevel{level.id, level.file, level.properties});
    }
    for (SampleSource const& sample : game.samples) {
        // Keyed by name: when two samples share one, the later file replaces the earlier.
        project.samples[sample.name] = sample.file;
    }
    for (MusicSource const& music : game.music) {
        project.music.push_back(AssetWriter::ProjectMusic{music.id, music.file, music.properties});
    }
    for (auto const& [name, t] : game.templates) {
        project.templates.push_back(t.record);
    }
    AssetWriter::StreamWriter out;
    AssetWriter::WriteProject(out, project);
    fs::create_directories(fs::path(bundleDir) / "Media");
    out.SaveGzip((fs::path(bundleDir) / App::ProjectFormat::ProjectFile).string());
}

} // namespace Builder
