// Loading a level file of a few thousand objects and tile quads through the
// gzip reader: layers, a backdrop of four 4,096-quad tile sets, a few hundred
// geometry points and 3,000 box objects, headless on the software GL
// renderer. Reports milliseconds per load.
#include "assetwriter/LevelWriter.h"
#include "assetwriter/TextureWriter.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelTask.h"
#include "game/objects/ObjectData.h"
#include "shell/headless/HeadlessGLContext.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include <filesystem>
#include <string>

namespace {

// Builds one synthetic level in memory, writes it to a temporary gzip file and times constructing
// a level task from that file again and again. The constants set the amount of work and also feed
// the result label. Building and saving happen before the measured loop, so they don't count
// towards the time per load.
constexpr int ObjectCount = 3000;
constexpr int TileSetCount = 4;
constexpr int QuadsPerTileSet = 4096;
constexpr int GroundPoints = 400;

AssetWriter::LevelRecord MakeLevel()
{
    AssetWriter::LevelRecord level;
    level.width = 64.0f * 400.0f;
    level.height = 2000.0f;
    level.id = 1;
    level.layers.resize(3);
    for (std::size_t i = 0; i < level.layers.size(); ++i) {
        // Layer ids run from 1 to 3; the objects below refer to a layer by id, not by index.
        level.layers[i].id = i + 1;
    }
    AssetWriter::TextureRecord texture;
    texture.width = texture.height = 64;
    texture.levels = {AssetWriter::SolidLevel(0x1908, 0x1401, 64, 64, {90, 140, 60, 255})};
    level.backdrop.textures = {texture};
    for (int t = 0; t < TileSetCount; ++t) {
        std::vector<AssetWriter::TileQuad> quads;
        for (int q = 0; q < QuadsPerTileSet; ++q) {
            // Each set fills 512 columns by 8 rows of 32-unit tiles, and 8 * t stacks the sets
            // without overlap. For t = 1, q = 513 the quad starts at x = 32, y = 288.
            float const x = 32.0f * static_cast<float>(q % 512);
            float const y = 32.0f * static_cast<float>(q / 512 + 8 * t);
            quads.push_back({x, y, x + 32.0f, y + 32.0f, 0.0f, 0.0f, 1.0f, 1.0f});
        }
        level.backdrop.tileSets.push_back(AssetWriter::MakeTileSet(1 + t % 3, 0, quads));
    }
    AssetWriter::GeometryPolyline ground;
    ground.closed = 0;
    for (int p = 0; p < GroundPoints; ++p) {
        // The ground spans the level's width in steps of 64, its height cycling through 64, 80,
        // 96, 112 and 128; p = 7 gives (448, 96).
        ground.points.push_back({64 * p, 64 + 16 * (p % 5)});
    }
    level.geometry.polylines = {ground};
    for (int i = 0; i < ObjectCount; ++i) {
        AssetWriter::LevelObjectEntry entry;
        entry.record.id = 100 + static_cast<std::uint64_t>(i);
        entry.record.type = App::ObjectType::Box;
        // Boxes are 32 wide but only 8 apart, so neighbours overlap; the last one ends at 24024,
        // inside the level's width of 25600.
        float const x = 8.0f * static_cast<float>(i);
        entry.record.bounds[0] = x;
        entry.record.bounds[1] = 100.0f;
        entry.record.bounds[2] = x + 32.0f;
        entry.record.bounds[3] = 132.0f;
        entry.record.properties = {{"name", "box" + std::to_string(i)}};
        entry.layerId = 2;
        level.objects.push_back(entry);
    }
    return level;
}

void LevelLoad(benchmark::State& state)
{
    // Declared before the loop so that the context outlives every level loaded in it.
    App::HeadlessGLContext context(64, 64);
    std::filesystem::path const path = std::filesystem::temp_directory_path() / "rux-bench-level.plevel";
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevel(stream, MakeLevel());
    stream.SaveGzip(path.string());
    App::BehaviourRegistry registry;
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The level is released at the end of each pass, so its destruction is part of the
        // measured time too.
        auto level = std::make_shared<App::LevelTask>(nullptr, nullptr, registry, path.string());
        benchmark::DoNotOptimize(level.get());
    }
    std::chrono::duration<double, std::milli> const elapsed = std::chrono::steady_clock::now() - start;
    // Every pass opens the same path, so the file can only go once the loop is over.
    std::filesystem::remove(path);
    char perLoad[32];
    // Averages the whole loop: 500 ms over 20 passes prints as 25.00.
    std::snprintf(perLoad, sizeof perLoad, "%.2f", elapsed.count() / static_cast<double>(state.iterations()));
    state.SetLabel(std::string(perLoad) + " ms per load (" + std::to_string(ObjectCount) + " objects, " +
                   std::to_string(TileSetCount * QuadsPerTileSet) + " tile quads, " +
                   std::to_string(static_cast<long>(stream.GetBytes().size() / 1024)) + " KiB gzip)");
}

} // namespace

BENCHMARK(LevelLoad)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
