// Targets for level streams: whole level files (layers, backdrop, geometry,
// objects) loaded and run for a few frames, alone or in the sample game's
// project with every behaviour of the game, object records alone, object
// records spawned into a live level that then runs a few frames, and layers.

#include "fuzz/FuzzEnvironment.h"
#include "fuzz/FuzzTargets.h"

#include "assetwriter/AnimationSetWriter.h"
#include "assetwriter/LevelLayerWriter.h"
#include "assetwriter/LevelWriter.h"
#include "assetwriter/TextureWriter.h"
#include "assetwriter/ObjectRecordWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "builder/Bundle.h"
#include "builder/Sample.h"
#include "engine/core/Engine.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/Renderer.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"
#include "util/TimeStep.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/ObjectData.h"
#include "game/objects/TextObject.h"
#include "game/physics/CollisionWorld.h"

#include <filesystem>
#include <ios>
#include <memory>

namespace Fuzz {

namespace {

using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;

// A level stream holds many records; a few are enough to meet each other.
constexpr int MaxSpawnedRecords = 8;
// Used by the targets that run without a project; at the 1/60 second step this is a tenth of a
// second of play.
constexpr int FramesRun = 6;
// In the project: long enough for a snapshot, some play and a restore.
constexpr int ProjectFramesRun = 30;
// Frames count from 0, so five frames run before the snapshot is requested. The restore request
// comes 15 frames later, which leaves frames 20 to 29 to run from it.
constexpr int ProjectSaveFrame = 5;
constexpr int ProjectRestoreFrame = 20;

// Builds a record from its type, bounds and settings. The maps are taken by value and moved in, so
// callers can pass temporaries without a copy.
ObjectRecord Record(std::uint64_t type, float x0, float y0, float x1, float y1,
                    std::map<std::string, std::string> properties = {}, std::vector<BehaviourRecord> behaviours = {})
{
    ObjectRecord record;
    // The id follows from the type alone, so records of one type share it: the three actors of
    // SampleRecords have the same id. Code that needs distinct ids must set them itself.
    record.id = 100 + type;
    record.type = type;
    record.bounds[0] = x0;
    record.bounds[1] = y0;
    record.bounds[2] = x1;
    record.bounds[3] = y1;
    record.properties = std::move(properties);
    record.behaviours = std::move(behaviours);
    return record;
}

// One of each kind of object, with the behaviours that give them bodies.
std::vector<ObjectRecord> SampleRecords()
{
    using namespace App::ObjectType;
    // The camera must stay last: SpawnRecordSeeds takes records.back() as the camera it writes
    // ahead of the others. The numbers that open the behaviours, 1 to 6, differ across the whole
    // list.
    return {
        Record(Actor, 100, 100, 132, 132, {{"visible", "1"}},
               {{1, "BoxPhysicsBehaviour", {{"density", "2.5"}, {"friction", "0.2"}, {"adjustTop", "-4"}}}}),
        Record(Actor, 140, 100, 172, 132, {}, {{2, "CirclePhysicsBehaviour", {{"restitution", "0.8"}}}}),
        Record(Actor, 0, 0, 400, 20, {}, {{3, "BoxPhysicsBehaviour", {{"staticPosition", "1"}}}}),
        Record(TextObject, 10, 200, 200, 240,
               {{"text", "Score 100"}, {"fontSize", "12"}, {"fontFace", "FONT_STANDARD"}, {"anchorX", "0.5"}}),
        Record(TextObject, 10, 250, 200, 300, {{"text", "two\nlines"}, {"multiline", "1"}, {"fontSize", "9"}}),
        Record(Box, 200, 0, 260, 60, {{"collideOrdinary", "1"}}),
        Record(ActletMatrix, 300, 0, 396, 64, {{"actletWidth", "32"}, {"actletHeight", "32"}},
               {{4, "BoxGroupPhysicsBehaviour", {}}}),
        Record(ParticleEffect, 50, 50, 90, 90, {{"maxParticles", "20"}, {"particlesPerSecond", "30"}},
               {{5, "ParticleDefSettings", {{"startSize", "4"}}}}),
        Record(Camera, 0, 0, 2, 2, {}, {{6, "PanBehaviour", {}}}),
    };
}

// Animation sets for the class ids 0 to 3, so that actors and matrices of
// those templates have art to draw; other ids name sets the bundle lacks.
void SaveArt(std::string const& bundle)
{
    // The set of id 0 stands for all four. Once it exists the function returns, so calling this on
    // every run costs one file check and not four writes.
    if (std::filesystem::exists(AssetWriter::AnimationSetPath(bundle, 0))) {
        return;
    }
    AssetWriter::TextureRecord texture;
    texture.width = 8;
    texture.height = 8;
    // The record's format and pixelType are left at their defaults, so the two values passed here
    // have to agree with those.
    texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 8, 8, {200, 100, 0, 255}));
    AssetWriter::AnimationSetRecord set;
    set.textures = {texture};
    set.clips = {AssetWriter::AnimationClipRecord{0, "default", 10,
                                                  {AssetWriter::FullFrame(0, 1), AssetWriter::FullFrame(0, 2)}, {}}};
    for (std::uint64_t id = 0; id < 4; ++id) {
        AssetWriter::SaveAnimationSet(bundle, id, set);
    }
}

// Building a font is most of a run's time; fonts built once stay, as they
// do in the game while text uses them.
void KeepFonts(App::LevelTask const& level, Environment& environment)
{
    // Call this while the level still lives and after its frames have run, so that fonts of text
    // objects started during those frames are found too. The cast gives null for other kinds of
    // object, which are passed over.
    for (auto const& object : level.GetObjects()) {
        if (auto text = std::dynamic_pointer_cast<App::TextObject>(object)) {
            environment.Keep(text->GetFont());
        }
    }
}

// One frame the way the level runs one: start what is pending, the update
// phases around the physics step, then every layer drawn.
void RunFrame(App::LevelTask& level, ZEngine::Engine& engine)
{
    level.StartPendingObjects();
    ZUtil::TimeStep const ts(1, 1.0f / 60.0f, 1.0f / 60.0f);
    // Taken after the pending objects have started, and held as a copy, so an object that changes
    // the level's list during a phase does not disturb these loops, and each phase walks the same
    // objects.
    auto const objects = level.GetTickList();
    // Each phase ends for the whole list before the next begins. An object can therefore rely on
    // the others having finished the earlier phase; joining the loops would break that.
    for (auto const& object : objects) {
        object->EarlyUpdate(ts);
    }
    for (auto const& object : objects) {
        object->PreUpdate(ts);
    }
    // The physics step sits between PreUpdate and Update: what the first two phases set goes into
    // the step, and the later two see its outcome.
    level.GetCollisionWorld()->Step(ts);
    for (auto const& object : objects) {
        object->Update(ts);
    }
    for (auto const& object : objects) {
        object->LateUpdate(0.0f);
    }
    engine.Update(ts);
    b2AABB view;
    // A view far larger than the 4000 by 2000 level of RunSpawnRecord, so that objects well
    // outside the level's edges are drawn too and not culled.
    view.lowerBound.Set(-1.0e6f, -1.0e6f);
    view.upperBound.Set(1.0e6f, 1.0e6f);
    for (int i = 0; i < level.GetLayerCount(); ++i) {
        level.GetLayer(i)->GetRenderLayer()->Render(view, *engine.GetRenderer());
    }
}

} // namespace

bool RunObjectRecord(std::uint8_t const* data, std::size_t size)
{
    auto reader = MemoryReader(data, size);
    try {
        // Reads a single record. Bytes left after it are ignored and do not make the input a
        // refusal.
        App::ObjectData const record(*reader);
        // What every object kind asks of its record.
        record.GetProperties().GetFloat("fontSize", 0.0f);
        return true;
    } catch (ZUtil::DataException const&) {
        return false;
    }
}

std::vector<Bytes> ObjectRecordSeeds()
{
    std::vector<Bytes> seeds;
    // One seed for each record, because RunObjectRecord reads no more than the first record of its
    // input.
    for (ObjectRecord const& record : SampleRecords()) {
        AssetWriter::StreamWriter stream;
        AssetWriter::ObjectRecordWriter(stream).Write(record);
        seeds.push_back(BytesOf(stream));
    }
    return seeds;
}

bool RunSpawnRecord(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    // The art has to be in the bundle before the first spawn, since a template whose animation set
    // is absent makes SpawnObject throw.
    SaveArt(environment.Bundle());
    // The pointer is dereferenced at once, so the engine must exist by now; the call to
    // Environment::Get comes first.
    ZEngine::Engine& engine = *ZEngine::Engine::GetInstance();
    auto reader = MemoryReader(data, size);
    bool accepted = true;
    {
        // The inner scope ends the level and its layer before the function returns, so their
        // teardown is part of the run.
        App::LevelTask level(nullptr, nullptr, environment.Registry());
        level.SetSize(b2Vec2(4000.0f, 2000.0f));
        std::shared_ptr<App::LevelLayer> layer = level.CreateLayer();
        for (int i = 0; i < MaxSpawnedRecords; ++i) {
            std::shared_ptr<App::ObjectData const> record;
            try {
                // Each record takes its own bytes from the shared reader, so the next pass starts
                // where this one stopped.
                record = std::make_shared<App::ObjectData const>(*reader);
            } catch (ZUtil::DataException const&) {
                accepted = i > 0;
                // Records have no start of their own to skip to, so one that cannot be read ends
                // the loop. Objects spawned before it still get their frames.
                break;
            }
            // A try of its own, apart from the read: the record's bytes are already consumed when
            // a spawn fails, so the loop can go on with the next record.
            try {
                level.SpawnObject(record, layer);
            } catch (ZUtil::DataException const&) {
                // The level load takes its corrupt-level path; the rest still runs here.
                accepted = false;
            } catch (std::ios_base::failure const&) {
                // A template whose animation set is not in the bundle: a missing file.
                accepted = false;
            } catch (ZUtil::NotSupportedException const&) {
                // Wrapped text with a control character, which the text block refuses.
                accepted = false;
            }
        }
        // The frames run even when a record was refused, so a level left behind by a failed spawn
        // must still update and draw.
        for (int frame = 0; frame < FramesRun; ++frame) {
            RunFrame(level, engine);
        }
        KeepFonts(level, environment);
    }
    return accepted;
}

std::vector<Bytes> SpawnRecordSeeds()
{
    std::vector<ObjectRecord> const records = SampleRecords();
    std::vector<Bytes> seeds;
    // Each record alone behind a camera, then all of them in one level.
    AssetWriter::StreamWriter all;
    // Writes the camera first, so that it is spawned ahead of the objects, as in the single-record
    // seeds.
    AssetWriter::ObjectRecordWriter(all).Write(records.back());
    for (ObjectRecord const& record : records) {
        AssetWriter::StreamWriter stream;
        AssetWriter::ObjectRecordWriter writer(stream);
        writer.Write(records.back());
        // For the last record this writes the camera a second time, which gives one seed with two
        // cameras.
        writer.Write(record);
        seeds.push_back(BytesOf(stream));
        // Compares addresses, not contents, to leave out the camera already written above. This
        // works because the loop variable is a reference into records; a copy would never match.
        if (&record != &records.back()) {
            AssetWriter::ObjectRecordWriter(all).Write(record);
        }
    }
    seeds.push_back(BytesOf(all));
    return seeds;
}

bool RunLevelLayer(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    auto reader = MemoryReader(data, size);
    // Declared outside the try and before the layer, which gets a pointer to it: the layer is
    // destroyed first and the level outlives it.
    App::LevelTask level(nullptr, nullptr, environment.Registry());
    try {
        App::LevelLayer layer(&level, *reader);
        layer.GetRenderLayer();
        return true;
    } catch (ZUtil::DataException const&) {
        return false;
    }
}

std::vector<Bytes> LevelLayerSeeds()
{
    std::vector<Bytes> seeds;
    AssetWriter::LevelLayerRecord layer;
    layer.id = 3;
    AssetWriter::StreamWriter plain;
    AssetWriter::WriteLevelLayer(plain, layer);
    seeds.push_back(BytesOf(plain));
    // The same record is changed after the plain seed was written, so the second seed keeps id 3
    // and differs in the fields set below.
    layer.parallax[0] = 0.5f;
    layer.scrollExtent[0] = 800.0f;
    layer.designSize[0] = 480.0f;
    layer.designSize[1] = 320.0f;
    layer.usesDesignSize = 1;
    layer.clipped = 0;
    AssetWriter::StreamWriter designed;
    AssetWriter::WriteLevelLayer(designed, layer);
    seeds.push_back(BytesOf(designed));
    return seeds;
}

bool RunLevel(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    SaveArt(environment.Bundle());
    // The input is the uncompressed level. It is compressed here so that changed bytes are not
    // stopped by gzip's checksum, which is why LevelSeeds returns plain streams.
    std::string const path =
        environment.WriteScratchFile("fuzz.plevel", AssetWriter::GzipCompress(ToBytes(data, size)));
    std::unique_ptr<App::LevelTask> level;
    try {
        // The try covers the load alone. An InvalidDataException means the level was refused;
        // whatever the frames below throw is not caught and counts as a finding.
        level = std::make_unique<App::LevelTask>(nullptr, nullptr, environment.Registry(), path);
    } catch (ZUtil::InvalidDataException const&) {
        return false;
    }
    ZEngine::Engine& engine = *ZEngine::Engine::GetInstance();
    ZUtil::TimeStep const ts(1, 1.0f / 60.0f, 1.0f / 60.0f);
    for (int frame = 0; frame < FramesRun; ++frame) {
        // This level came from a file and runs through its own OnUpdate and OnRender, whereas
        // RunSpawnRecord steps the phases by hand in RunFrame.
        level->OnUpdate(ts);
        level->OnRender(*engine.GetRenderer());
    }
    KeepFonts(*level, environment);
    return true;
}

std::vector<Bytes> LevelSeeds()
{
    AssetWriter::LevelRecord level;
    level.width = 2000.0f;
    level.height = 1000.0f;
    level.id = 7;
    AssetWriter::LevelLayerRecord back;
    back.id = 1;
    back.parallax[0] = 0.5f;
    AssetWriter::LevelLayerRecord front;
    front.id = 2;
    level.layers = {back, front};
    AssetWriter::TextureRecord texture;
    texture.width = 8;
    texture.height = 8;
    texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, 8, 8, {0, 100, 200, 255}));
    level.backdrop.textures = {texture};
    level.backdrop.tileSets = {AssetWriter::MakeTileSet(1, 0, {{0, 0, 64, 64}, {64, 0, 128, 64, 0, 0, 0.5f, 0.5f}})};
    AssetWriter::GeometryPolyline ground;
    // A closed outline of 400 by 20 as the ground, and below it an open two-point line as a
    // one-way ledge, so both shapes of polyline are in the seed.
    ground.points = {{0, 0}, {400, 0}, {400, 20}, {0, 20}};
    ground.closed = 1;
    AssetWriter::GeometryPolyline ledge;
    ledge.kind = App::LevelGeometryFormat::OneWayStrip;
    ledge.points = {{100, 150}, {200, 150}};
    level.geometry.polylines = {ground, ledge};
    for (ObjectRecord const& record : SampleRecords()) {
        // The 2 is the id given to the front layer above; change the two together.
        level.objects.push_back({record, 2});
    }
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevel(stream, level);
    return {BytesOf(stream)};
}

bool RunProject(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    std::string const path = "Media/fuzz.pproject";
    environment.WriteBundleFile(path, AssetWriter::GzipCompress(ToBytes(data, size)));
    try {
        App::Project const project(nullptr, path);
        // Level 1 is listed in the seed. The lookup is inside the try, so a DataException for an
        // input without that level is a refusal too.
        project.GetLevelProperties(1);
        return true;
    } catch (ZUtil::DataException const&) {
        return false;
    }
}

std::vector<Bytes> ProjectSeeds()
{
    AssetWriter::ProjectFile project;
    project.properties = {{"startLevel", "1"}, {"turbo-mode", "0"}};
    // The paths are only names in the project's tables: nothing here writes those files, and
    // RunProject opens no level.
    project.levels = {{1, "Media/Levels/1.plevel", {{"name", "First"}, {"world", "1"}}},
                      {2, "Media/Levels/2.plevel", {{"name", "Second"}}}};
    project.samples = {{"jump", "Media/Sounds/jump.wav"}};
    project.music = {{1, "Media/Music/theme.ogg", {{"loop", "1"}}}};
    project.templates = SampleRecords();
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteProject(stream, project);
    return {BytesOf(stream)};
}

bool RunLevelInProject(std::uint8_t const* data, std::size_t size)
{
    Environment& environment = Environment::Get();
    // Opened anew for each input and declared before the level, which holds a bare pointer to it.
    // Locals are destroyed in reverse order, so the level goes first.
    std::unique_ptr<App::Project> const project = environment.OpenSampleProject();
    std::string const path =
        environment.WriteScratchFile("project-level.plevel", AssetWriter::GzipCompress(ToBytes(data, size)));
    std::shared_ptr<App::LevelTask> level;
    try {
        level = std::make_shared<App::LevelTask>(environment.GameMutex(), project.get(), path);
    } catch (ZUtil::InvalidDataException const&) {
        return false;
    }
    ZEngine::Engine& engine = *ZEngine::Engine::GetInstance();
    ZUtil::TimeStep const ts(1, 1.0f / 60.0f, 1.0f / 60.0f);
    for (int frame = 0; frame < ProjectFramesRun; ++frame) {
        // Both requests are made ahead of OnUpdate, so the same frame's update is the first that
        // can act on them. The loop has no early exit, so an accepted level gets both.
        if (frame == ProjectSaveFrame) {
            level->RequestSaveState();
        } else if (frame == ProjectRestoreFrame) {
            level->RequestRestoreState(false, false);
        }
        level->OnUpdate(ts);
        level->OnRender(*engine.GetRenderer());
    }
    KeepFonts(*level, environment);
    return true;
}

std::vector<Bytes> LevelInProjectSeeds()
{
    // Every level of the sample game, as the builder writes it.
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::vector<Bytes> seeds;
    for (Builder::LevelSource const& level : game.levels) {
        AssetWriter::StreamWriter stream;
        // Left uncompressed, because RunLevelInProject adds the gzip layer itself.
        AssetWriter::WriteLevel(stream, Builder::MakeLevelRecord(level));
        seeds.push_back(BytesOf(stream));
    }
    return seeds;
}

} // namespace Fuzz
