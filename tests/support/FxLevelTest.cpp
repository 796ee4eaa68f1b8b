/*
 * Starts an engine over a temporary bundle folder and steps a level in it by hand. The constructor
 * makes a level without a project, and UseProject swaps it for one tied to a project written to
 * disk. Whatever was spawned before that belongs to the discarded level, so UseProject comes
 * first. Box, Around and Record build the records that objects are spawned from, and Frame then
 * advances those objects and the engine.
 */
#include "support/FxLevelTest.h"

#include "game/behaviours/GameBehaviours.h"
#include "support/GameEntryStubs.h"
#include "assetwriter/LevelWriter.h"
#include "util/BinaryReader.h"

#include <filesystem>
#include <sstream>

namespace FxTests {

namespace {
char const* const VeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera";
} // namespace

ObjectRecord Record(std::uint64_t type, b2AABB const& box, Props const& properties,
                    std::vector<BehaviourRecord> const& behaviours)
{
    ObjectRecord record;
    record.type = type;
    record.bounds[0] = box.lowerBound.x;
    record.bounds[1] = box.lowerBound.y;
    record.bounds[2] = box.upperBound.x;
    record.bounds[3] = box.upperBound.y;
    record.properties = properties;
    record.behaviours = behaviours;
    return record;
}

b2AABB Box(float lowerX, float lowerY, float upperX, float upperY)
{
    b2AABB box;
    box.lowerBound.Set(lowerX, lowerY);
    box.upperBound.Set(upperX, upperY);
    return box;
}

// A centre of (10, 5) with width and height 2 gives a box from (9, 4) to (11, 6).
b2AABB Around(b2Vec2 const& centre, float width, float height)
{
    return Box(centre.x - width / 2, centre.y - height / 2, centre.x + width / 2, centre.y + height / 2);
}

FxLevelTest::FxLevelTest(float screenWidth, float screenHeight)
{
    std::filesystem::create_directories(m_Bundle.Path() / "Media");
    // Linked before Init, which is handed the bundle's path. Creating the link does not check that
    // the font folder exists.
    std::filesystem::create_directory_symlink(VeraFolder, m_Bundle.Path() / "Media/Font");
    TestSupport::ResetGameEntries();
    ZEngine::Engine::SetInstance(&m_Engine);
    m_Engine.Init(false, "", BundlePath(), m_Documents.Path().string(), screenWidth, screenHeight);
    m_Level = std::make_unique<TestSupport::LevelFixture>();
    App::RegisterGameBehaviours(m_Level->Registry());
    Level().SetSize(b2Vec2(4000.0f, 2000.0f));
}

FxLevelTest::~FxLevelTest()
{
    // The level goes before the project it holds a plain pointer to, and both go while the engine
    // is still up.
    m_Level.reset();
    m_Project.reset();
    m_Engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
}

App::Project& FxLevelTest::UseProject(AssetWriter::ProjectFile const& file, std::uint64_t levelId)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteProject(stream, file);
    stream.SaveGzip(m_Bundle.File("Media/project.pgame"));
    std::string levelPath;
    for (AssetWriter::ProjectLevel const& entry : file.levels) {
        // An id of 0 asks for no level file, so levelPath stays empty.
        if (levelId != 0 && entry.id == levelId) {
            AssetWriter::LevelRecord level;
            level.id = entry.id;
            level.properties = entry.properties;
            AssetWriter::StreamWriter levelStream;
            AssetWriter::WriteLevel(levelStream, level);
            std::filesystem::create_directories(m_Bundle.Path() / "Media/Levels");
            levelPath = m_Bundle.File("Media/Levels/" + entry.fileName);
            levelStream.SaveGzip(levelPath);
        }
    }
    // Both sides are true for id 0 and both false for a listed id. An unlisted id leaves the path
    // empty and fails the test, which still runs on.
    EXPECT_EQ(levelPath.empty(), levelId == 0) << "the project lists no level " << levelId;
    // On a second call the old level still points to the old project, so it is dropped before that
    // project is replaced.
    m_Level.reset();
    m_Project = std::make_unique<App::Project>(&m_GameMutex, "Media/project.pgame");
    m_Level = std::make_unique<TestSupport::LevelFixture>(m_Project.get(), levelPath);
    App::RegisterGameBehaviours(m_Level->Registry());
    Level().SetSize(b2Vec2(4000.0f, 2000.0f));
    return *m_Project;
}

std::shared_ptr<App::Camera> FxLevelTest::SpawnCamera(b2Vec2 const& centre,
                                                      std::vector<BehaviourRecord> const& behaviours,
                                                      std::shared_ptr<App::LevelLayer> const& layer)
{
    return Spawn<App::Camera>(Record(App::ObjectType::Camera, Around(centre, 2, 2), {}, behaviours), layer);
}

std::shared_ptr<App::LevelLayer> FxLevelTest::MakeLayer(AssetWriter::LevelLayerRecord const& record)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::WriteLevelLayer(stream, record);
    auto const& bytes = stream.GetBytes();
    // The string stream holds its own copy of the bytes, uncompressed, so no file is needed.
    ZUtil::BinaryReader reader(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
    return std::make_shared<App::LevelLayer>(&Level(), reader);
}

void FxLevelTest::Frame(int steps, float stepTime)
{
    Level().StartPendingObjects();
    ZUtil::TimeStep const ts(steps, stepTime, stepTime);
    // Taken once, after pending objects have started, so all four passes walk the same list. Each
    // pass finishes for every object before the next begins.
    auto const objects = Level().GetTickList();
    for (auto const& object : objects) {
        object->EarlyUpdate(ts);
    }
    for (auto const& object : objects) {
        object->PreUpdate(ts);
    }
    for (auto const& object : objects) {
        object->Update(ts);
    }
    for (auto const& object : objects) {
        object->LateUpdate(0.0f);
    }
    m_Engine.Update(ts);
}

} // namespace FxTests
