#pragma once

#include "assetwriter/LevelLayerWriter.h"
#include "assetwriter/ObjectRecordWriter.h"
#include "assetwriter/ProjectWriter.h"
#include "engine/core/Engine.h"
#include "game/level/LevelLayer.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/objects/Camera.h"
#include "support/GLTest.h"
#include "support/LevelFixture.h"
#include "support/TempDir.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace FxTests {

using AssetWriter::BehaviourRecord;
using AssetWriter::ObjectRecord;
using Props = std::map<std::string, std::string>;

inline constexpr float FrameTime = 1.0f / 60.0f;

// A record of the given kind over the box (lower x, lower y, upper x, upper y).
ObjectRecord Record(std::uint64_t type, b2AABB const& box, Props const& properties = {},
                    std::vector<BehaviourRecord> const& behaviours = {});
b2AABB Box(float lowerX, float lowerY, float upperX, float upperY);
// The box of the given size centred on the point.
b2AABB Around(b2Vec2 const& centre, float width, float height);

// A GL context, an engine initialised over a screen (960 by 640 pixels by
// default, so a camera sees 480 by 320 world units at zoom 2) whose bundle is
// a temporary folder with the Vera fonts under "Media/Font", and a level of
// 4000 by 2000 units with the game's behaviours registered.
class FxLevelTest : public TestSupport::GLTest {
protected:
    explicit FxLevelTest(float screenWidth = 960.0f, float screenHeight = 640.0f);
    ~FxLevelTest() override;

    App::LevelTask& Level() { return m_Level->Level(); }
    std::shared_ptr<App::LevelLayer> const& Layer() const { return m_Level->Layer(); }
    std::string BundlePath() const { return m_Bundle.Path().string(); }

    template <typename T = App::IObject>
    std::shared_ptr<T> Spawn(ObjectRecord const& record, std::shared_ptr<App::LevelLayer> const& layer = nullptr)
    {
        auto const data = TestSupport::MakeObjectData(record);
        return std::dynamic_pointer_cast<T>(Level().SpawnObject(data, layer ? layer : Layer()));
    }
    std::shared_ptr<App::Camera> SpawnCamera(b2Vec2 const& centre, std::vector<BehaviourRecord> const& behaviours = {},
                                             std::shared_ptr<App::LevelLayer> const& layer = nullptr);
    // A layer read from its level-stream record; not in the level's list.
    std::shared_ptr<App::LevelLayer> MakeLayer(AssetWriter::LevelLayerRecord const& record);

    // One frame of the level's objects: pending objects start, then the
    // update phases and the late update over the tick list; then the engine
    // rolls its inputs. `steps` 0 is a paused frame.
    void Frame(int steps = 1, float stepTime = FrameTime);
    // Writes the project as "Media/project.pgame", opens it and replaces the
    // level with an empty one that makes objects from its templates: with no
    // objects but the id and properties of the project's level `levelId`,
    // when one is given, so that the level is one of the project's. Call it
    // before anything is placed in the level.
    App::Project& UseProject(AssetWriter::ProjectFile const& file, std::uint64_t levelId = 0);

    TestSupport::TempDir m_Bundle;
    TestSupport::TempDir m_Documents;
    ZEngine::Engine m_Engine;
    std::recursive_mutex m_GameMutex;
    std::unique_ptr<App::Project> m_Project;
    std::unique_ptr<TestSupport::LevelFixture> m_Level;
};

} // namespace FxTests
