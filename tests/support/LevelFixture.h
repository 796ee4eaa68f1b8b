#pragma once

#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/objects/BehaviourData.h"
#include "game/objects/ObjectData.h"

#include "engine/core/Engine.h"

#include "assetwriter/ObjectRecordWriter.h"

#include <memory>
#include <string>

namespace App {
class Project;
}

namespace TestSupport {

// An object record as the level and project readers see it, read back from
// the bytes the record writer makes.
std::shared_ptr<App::ObjectData const> MakeObjectData(AssetWriter::ObjectRecord const& record);
std::shared_ptr<App::BehaviourData const> MakeBehaviourData(AssetWriter::BehaviourRecord const& record);

// A level with its own behaviour registry (empty until a test registers
// factories) and one layer. Cameras register with the engine, so the fixture
// publishes an engine of its own unless a test has published one already.
class LevelFixture {
public:
    // A level that draws object templates from the project, when one is given;
    // read from the level file at path (its id and properties) when one is given.
    explicit LevelFixture(App::Project* project = nullptr, std::string const& path = "");
    ~LevelFixture();
    LevelFixture(LevelFixture const&) = delete;
    LevelFixture& operator=(LevelFixture const&) = delete;

    App::BehaviourRegistry& Registry() { return m_Registry; }
    App::LevelTask& Level() { return *m_Level; }
    std::shared_ptr<App::LevelLayer> const& Layer() const { return m_Layer; }

    // Makes, initialises and queues an object of the record on the layer, as
    // a spawn at run time does; empty when the record's kind makes no object.
    template <typename T = App::IObject>
    std::shared_ptr<T> Spawn(AssetWriter::ObjectRecord const& record)
    {
        return std::dynamic_pointer_cast<T>(m_Level->SpawnObject(MakeObjectData(record), m_Layer));
    }

private:
    std::unique_ptr<ZEngine::Engine> m_OwnEngine;
    App::BehaviourRegistry m_Registry;
    std::unique_ptr<App::LevelTask> m_Level;
    std::shared_ptr<App::LevelLayer> m_Layer;
};

} // namespace TestSupport
