/*
 * Builds object data, behaviour data and a one-layer level for tests without a project file.
 * Records go through the record writer and are read back from its bytes in memory. The fixture
 * makes sure an engine is published before it makes the level.
 */
#include "support/LevelFixture.h"

#include "util/BinaryReader.h"

#include <sstream>
#include <string>

namespace TestSupport {

namespace {

ZUtil::BinaryReader InMemory(AssetWriter::StreamWriter const& stream)
{
    // The bytes are copied into a stream the reader owns, so it does not depend on the writer's
    // buffer.
    auto const& bytes = stream.GetBytes();
    return ZUtil::BinaryReader(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
}

} // namespace

std::shared_ptr<App::ObjectData const> MakeObjectData(AssetWriter::ObjectRecord const& record)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::ObjectRecordWriter(stream).Write(record);
    ZUtil::BinaryReader reader = InMemory(stream);
    return std::make_shared<App::ObjectData const>(reader);
}

std::shared_ptr<App::BehaviourData const> MakeBehaviourData(AssetWriter::BehaviourRecord const& record)
{
    AssetWriter::StreamWriter stream;
    AssetWriter::ObjectRecordWriter(stream).WriteBehaviour(record);
    ZUtil::BinaryReader reader = InMemory(stream);
    return std::make_shared<App::BehaviourData const>(reader);
}

LevelFixture::LevelFixture(App::Project* project, std::string const& path)
{
    if (ZEngine::Engine::GetInstance() == nullptr) {
        m_OwnEngine = std::make_unique<ZEngine::Engine>();
        ZEngine::Engine::SetInstance(m_OwnEngine.get());
    }
    // The registry is still empty here, so making the level cannot use factories that a test
    // registers later through Registry().
    m_Level = path.empty() ? std::make_unique<App::LevelTask>(nullptr, project, m_Registry)
                           : std::make_unique<App::LevelTask>(nullptr, project, m_Registry, path);
    m_Layer = m_Level->CreateLayer();
}

// The level and its objects go before the engine they registered with.
LevelFixture::~LevelFixture()
{
    m_Layer.reset();
    m_Level.reset();
}

} // namespace TestSupport
