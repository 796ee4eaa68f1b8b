#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The fuzz targets: one per reader of data the game did not write. A target
// feeds arbitrary bytes to its reader the way the game would and returns true
// when the reader accepted them, false when it refused them with the
// exception its interface promises. Any other exception, a crash, a hang or
// a sanitizer report is a fault. The same functions run under libFuzzer
// (tools/fuzz.sh) and, over the stored inputs in fuzz/corpus/<target>/, as
// ordinary tests under any compiler.
namespace Fuzz {

using Bytes = std::vector<unsigned char>;

struct Target {
    char const* name;
    bool (*run)(std::uint8_t const* data, std::size_t size);
    // Valid inputs made by the project's own writers, to start fuzzing from.
    std::vector<Bytes> (*seeds)();
};

// Every target, in a fixed order.
std::vector<Target> const& Targets();
// Empty when no target has that name.
Target const* FindTarget(std::string const& name);

// The project file, then level streams and their records.
bool RunProject(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> ProjectSeeds();
bool RunLevel(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> LevelSeeds();
// A level stream loaded into the sample game's project and run.
bool RunLevelInProject(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> LevelInProjectSeeds();
bool RunObjectRecord(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> ObjectRecordSeeds();
bool RunSpawnRecord(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> SpawnRecordSeeds();
bool RunLevelLayer(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> LevelLayerSeeds();
// Asset files.
bool RunAnimationSet(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> AnimationSetSeeds();
bool RunTexture(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> TextureSeeds();
bool RunFont(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> FontSeeds();
bool RunSound(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> SoundSeeds();
bool RunTextureGroup(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> TextureGroupSeeds();
// The documents folder's databases.
bool RunPersistentData(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> PersistentDataSeeds();
bool RunAchievements(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> AchievementsSeeds();
// Text written by hand: input scripts and the sample game's sources.
bool RunInputScript(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> InputScriptSeeds();
bool RunSampleSources(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> SampleSourcesSeeds();
// The cloud folder's files.
bool RunCloudFile(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> CloudFileSeeds();
// Movies, decoded in this process by the movie decoder.
bool RunMovie(std::uint8_t const* data, std::size_t size);
std::vector<Bytes> MovieSeeds();

} // namespace Fuzz
