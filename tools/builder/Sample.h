#pragma once

#include "builder/Grid.h"

#include "assetwriter/ObjectRecordWriter.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Builder {

// The sample game as the readable sources describe it, resolved and checked:
// every name replaced by its id, every object a full record. The bundle
// writer turns it into streams.

// One synthesized voice of a sound: a wave gliding between two pitches under
// an attack/release envelope.
struct Voice {
    std::string wave = "square"; // sine, square, triangle, saw, noise
    double from = 440.0;         // Hz at the start
    double to = 440.0;           // Hz at the end
    double start = 0.0;          // seconds
    double length = 0.2;         // seconds
    double attack = 0.005;       // seconds
    double release = 0.1;        // seconds
    double volume = 0.5;         // 0..1
};

struct SampleSource {
    std::string name;
    std::string file; // under Media/Samples/
    std::vector<Voice> voices;
};

struct MusicSource {
    std::uint64_t id = 0;
    std::string file; // under Media/Music/
    std::map<std::string, std::string> properties;
    double tempo = 120.0; // eighth notes are half a beat
    std::vector<std::pair<std::string, std::string>> tracks; // wave, notes
    int line = 0;
    std::string sourceFile;
};

// A short movie the builder draws and encodes: a sky, the ground and the hero
// bouncing across, with a synthesized soundtrack.
struct MovieSource {
    std::string name; // the game plays it as NAME
    std::string file; // NAME.mp4 under Media/Video/
    int width = 192;  // pixels, even
    int height = 128; // pixels, even
    int fps = 24;
    double seconds = 2.0;
    std::array<std::uint8_t, 3> skyBottom{160, 210, 255};
    std::array<std::uint8_t, 3> skyTop{40, 90, 200};
    int bounces = 3; // hops of the hero on its way across
    std::vector<Voice> voices;
};

struct TileQuad {
    int x, y, size; // pixels, lower left corner
    int tile;       // index into the atlas
};

struct Polyline {
    int kind = 1; // 1 solid chain, 2 one-way strip
    bool closed = false;
    std::vector<std::array<int, 2>> points;
};

struct LayerSource {
    std::uint64_t id = 0;
    std::string name;
    float parallax[2] = {1.0f, 1.0f};
    bool clipped = true;
};

struct PlacedObject {
    AssetWriter::ObjectRecord record;
    std::uint64_t layerId = 0;
};

struct LevelSource {
    std::uint64_t id = 0;
    std::string name;  // key in the project and the sources' file stem
    std::string file;  // under Media/Levels/
    int world = 1;     // tints the backdrop
    std::string background = "hills";
    float hillsTop = 200.0f; // y of the hill tops on the hills layer
    std::map<std::string, std::string> properties;
    int width = 0, height = 0; // pixels
    std::vector<LayerSource> layers;
    std::vector<Polyline> geometry;
    std::vector<TileQuad> tiles;
    std::vector<PlacedObject> objects;
};

struct TemplateSource {
    std::string name;
    std::string art; // empty: no animation set
    AssetWriter::ObjectRecord record;
    float size[2] = {32.0f, 32.0f};
};

struct SampleGame {
    std::map<std::string, std::string> properties;
    std::vector<LevelSource> levels;
    std::vector<SampleSource> samples;
    std::vector<MusicSource> music;
    std::vector<MovieSource> movies;
    std::map<std::string, TemplateSource> templates;

    // Every class id that needs an animation set, with the art it shows.
    std::map<std::uint64_t, std::string> AnimationSets() const;
    // Every behaviour class name any level object or template uses.
    std::vector<std::string> BehaviourNames() const;
};

// Reads media/project.json and every level source it names. Any fault
// throws SourceError naming the file and line.
SampleGame LoadSampleGame(std::string const& mediaDir);

// Layer ids every level has, from back to front.
namespace LayerId {
constexpr std::uint64_t Sky = 1;
constexpr std::uint64_t Hills = 2;
constexpr std::uint64_t Main = 3;
constexpr std::uint64_t Secret = 5; // covers secret places; drawn over the main layer
constexpr std::uint64_t Hud = 4;
// The in-level screens, each on a fixed layer of its own that its controller hides during play.
constexpr std::uint64_t Results = 6;
constexpr std::uint64_t Pause = 7;
constexpr std::uint64_t Start = 8;
} // namespace LayerId

constexpr float HillsParallax = 0.3f;

// Object ids of a level start far above the ids the game draws at run time.
constexpr std::uint64_t FirstObjectId = 1000000000;
// Each level numbers its objects in a block of its own, chosen by its id
// modulo the block count, so that large level ids cannot overflow.
constexpr std::uint64_t ObjectIdBlocks = 100000;
constexpr std::uint64_t ObjectIdBlockSize = 10000;

constexpr std::uint64_t FirstObjectIdOf(std::uint64_t levelId)
{
    return FirstObjectId + (levelId % ObjectIdBlocks) * ObjectIdBlockSize;
}

} // namespace Builder
