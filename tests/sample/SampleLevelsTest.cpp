#include "SampleGameFixture.h"

#include "builder/Bundle.h"
#include "builder/Sample.h"

#include "game/level/BehaviourRegistry.h"
#include "game/level/GameSetup.h"
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelGeometry.h"
#include "game/level/ProjectFormat.h"
#include "game/objects/Camera.h"
#include "persistence/LevelProgress.h"

#include "engine/util/TimeStep.h"

#include "support/LevelFixture.h"
#include "support/TempDir.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

using SampleTests::BundleDir;
constexpr float FrameTime = 1.0f / 60.0f;

class SampleGameTest : public SampleTests::SampleGameFixture {
protected:
    // Frames as the game runs them headless: one fixed step each, the
    // engine's inputs rolled, then a render. A short script of touches steers
    // right (right half of the screen), then left, then lets go.
    void Run(App::LevelTask& level, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            float const time = FrameTime * static_cast<float>(i + 1);
            if (i == 30) {
                engine.PointerPressed(1, 900.0f, 320.0f, time);
            } else if (i == 150) {
                engine.PointerMoved(1, 60.0f, 320.0f, time);
            } else if (i == 210) {
                engine.PointerReleased(1, 60.0f, 320.0f, time);
            }
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level.OnUpdate(ts);
            engine.Update(ts);
            level.OnRender(*engine.GetRenderer());
        }
    }
};

} // namespace

TEST_F(SampleGameTest, TheProjectNamesAStartLevelOfItsOwnAndEveryLevelHasAFile)
{
    std::uint64_t const start = project->GetProperties().GetUInt64("startLevel", 0);
    EXPECT_TRUE(project->HasLevel(start));
    ASSERT_GE(project->GetLevelTable().size(), 4u) << "world 1 of three levels and the endless level";
    for (auto const& [id, file] : project->GetLevelTable()) {
        EXPECT_TRUE(std::filesystem::exists(BundleDir() + App::ProjectFormat::LevelsFolder + file)) << file;
        // The level's properties are in the project too.
        EXPECT_FALSE(project->GetLevelProperties(id).GetString("name", "").empty()) << file;
    }
    for (auto const& [name, file] : project->GetSampleTable()) {
        EXPECT_TRUE(std::filesystem::exists(BundleDir() + App::ProjectFormat::SamplesFolder + file)) << name;
    }
    for (auto const& [id, music] : project->GetMusicTable()) {
        EXPECT_TRUE(std::filesystem::exists(BundleDir() + App::ProjectFormat::MusicFolder + music.fileName)) << id;
    }
}

// Every sample level loads, shows a camera, and plays a few hundred frames
// without a line of diagnostics: every object found its animation set, every
// behaviour its properties.
TEST_F(SampleGameTest, EverySampleLevelLoadsAndRunsFramesWithoutADiagnostic)
{
    for (auto const& [id, file] : project->GetLevelTable()) {
        SCOPED_TRACE(file);
        ::testing::internal::CaptureStdout();
        std::shared_ptr<App::LevelTask> level;
        try {
            level = Load(id);
            Run(*level, 300);
        } catch (std::exception const& e) {
            ADD_FAILURE() << "threw: " << e.what();
        }
        std::string const output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetLevelId(), id) << "the level stream and the project agree on the id";
        EXPECT_NE(level->GetActiveCamera(), nullptr);
        EXPECT_EQ(level->GetProperties().GetString("name", ""), project->GetLevelProperties(id).GetString("name", "-"));
    }
}

// The level files in the bundle read back through the game's level reader as
// the builder laid them out from the sources.
TEST_F(SampleGameTest, EveryLevelReadsBackAsTheSourcesDescribeIt)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    ASSERT_EQ(game.levels.size(), project->GetLevelTable().size());
    for (Builder::LevelSource const& source : game.levels) {
        SCOPED_TRACE(source.name);
        AssetWriter::LevelRecord const record = Builder::MakeLevelRecord(source);
        std::shared_ptr<App::LevelTask> const level = Load(source.id);
        EXPECT_EQ(level->GetSize(), b2Vec2(static_cast<float>(source.width), static_cast<float>(source.height)));
        EXPECT_EQ(level->GetLayerCount(), static_cast<int>(source.layers.size()));
        ASSERT_NE(level->GetBackdrop(), nullptr);
        ASSERT_EQ(level->GetBackdrop()->GetTileSets().size(), record.backdrop.tileSets.size());
        for (std::size_t i = 0; i < record.backdrop.tileSets.size(); ++i) {
            EXPECT_EQ(level->GetBackdrop()->GetTileSets()[i]->GetQuadCount(), record.backdrop.tileSets[i].quadCount);
        }
        int fixtures = 0;
        for (b2Fixture const* f = level->GetGeometry()->GetBody()->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            ++fixtures;
        }
        int expected = 0;
        for (Builder::Polyline const& line : source.geometry) {
            expected += line.kind == 1 ? 2 : static_cast<int>(line.points.size()) - 1;
        }
        EXPECT_EQ(fixtures, expected) << "a chain each way round per loop, one fixture per one-way segment";
        for (Builder::PlacedObject const& object : source.objects) {
            if (object.record.type == App::ObjectType::None) {
                continue;
            }
            std::shared_ptr<App::IObject> const made = level->FindObject(object.record.id);
            ASSERT_NE(made, nullptr) << object.record.id;
            // Every behaviour whose class the game has is made.
            std::size_t known = 0;
            for (auto const& behaviour : object.record.behaviours) {
                auto const data = TestSupport::MakeBehaviourData(behaviour);
                known += project->GetBehaviourRegistry().Create(1, data, level.get()) != nullptr ? 1 : 0;
            }
            EXPECT_EQ(made->GetBehaviours().size(), known) << object.record.id;
        }
        for (auto const& [key, value] : source.properties) {
            EXPECT_EQ(level->GetProperties().GetString(key, ""), value) << key;
            EXPECT_EQ(project->GetLevelProperties(source.id).GetString(key, ""), value) << key;
        }
    }
}

// Holding right, the hero bounces through the first level onto its goal; the
// completion is kept in the persistent dictionary.
TEST_F(SampleGameTest, HoldingRightCompletesTheFirstLevelAndRecordsIt)
{
    for (char const* needed : {"RuxPlayerBehaviour", "LevelEndBehaviour"}) {
        if (!IsRegistered(needed)) {
            GTEST_SKIP() << needed << " is not built yet";
        }
    }
    std::uint64_t first = 0;
    for (auto const& [id, properties] : project->GetLevelPropertiesTable()) {
        App::LevelProgress const progress = App::LevelProgress::ForLevel(*project, id);
        if (progress.GetWorld() == 1 && progress.GetLevelNumber() == 1) {
            first = id;
        }
    }
    ASSERT_NE(first, 0u) << "the sample has a first level of world 1";
    std::shared_ptr<App::LevelTask> const level = Load(first);
    engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    int frame = 0;
    for (; frame < 60 * 60 && !App::LevelProgress::ForLevel(*project, first).IsFinished(); ++frame) {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
    }
    engine.PointerReleased(1, 900.0f, 320.0f, FrameTime * static_cast<float>(frame));
    EXPECT_TRUE(App::LevelProgress::ForLevel(*project, first).IsFinished()) << "after " << frame << " frames";
    EXPECT_TRUE(project->GetPersistentData().GetBool("tobo-stats/" + std::to_string(first) + "/finished", false));
}

// The game's own start-up on the sample, as the engine runs it: the set-up
// reads the project, loads every sample and starts the start level behind
// its fade, whose frames then run without a failure.
class SampleStartTest : public TestSupport::GLTest {
protected:
    SampleStartTest()
    {
        App::SetGameEntryHooks(nullptr);
        ZEngine::Engine::SetInstance(&engine);
        ::testing::internal::CaptureStdout();
        engine.Init(false, "", BundleDir(), documents.Path().string(), 960.0f, 640.0f);
    }
    ~SampleStartTest() override
    {
        App::Shutdown();
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    TestSupport::TempDir documents;
    ZEngine::Engine engine;
};

TEST_F(SampleStartTest, TheGameStartsTheStartLevelWithEverySampleLoaded)
{
    App::Project* const project = App::GetProject();
    if (project == nullptr) {
        FAIL() << ::testing::internal::GetCapturedStdout();
    }
    for (int frame = 0; frame < 120; ++frame) {
        engine.Update(ZUtil::TimeStep(1, FrameTime, FrameTime));
        engine.Render();
    }
    std::string const output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("Failed"), std::string::npos) << output;
    ASSERT_NE(project->GetCurrentLevel(), nullptr);
    EXPECT_EQ(project->GetCurrentLevel()->GetLevelId(), project->GetProperties().GetUInt64("startLevel", 0));
    for (auto const& [name, file] : project->GetSampleTable()) {
        EXPECT_TRUE(engine.GetSoundManager()->HasSample(name)) << name;
    }
}

// Every level of a world can be paused, restarted and quit, opens with its
// start card and ends on the results screen or, for the boss, its closing
// scene; no level places the input helper, which then takes a layer of its
// own in front of every screen, so the focus frame shows on all of them.
TEST(SampleScreensTest, EveryWorldLevelHasTheScreensAndNoLevelHidesTheFocusFrame)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::uint64_t const inputHelper = std::stoull(game.properties.at("inputHelper"));
    int worldLevels = 0;
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        std::set<std::string> classes;
        for (Builder::PlacedObject const& object : level.objects) {
            EXPECT_NE(object.record.classId, inputHelper) << "the input helper is placed on a layer of the level";
            for (auto const& behaviour : object.record.behaviours) {
                classes.insert(behaviour.className);
            }
        }
        if (!level.properties.contains("toboWorld")) {
            continue;
        }
        ++worldLevels;
        for (char const* needed : {"HUDController", "HUDMenuBehaviour", "LevelStartController", "PauseMenuController",
                                   "PauseResumeBehaviour", "PauseRestartBehaviour", "QuitButtonBehaviour"}) {
            EXPECT_TRUE(classes.contains(needed)) << needed;
        }
        EXPECT_NE(classes.contains("LevelCompleteController"), classes.contains("EndOfGameCutsceneController"))
            << "the level ends on the results screen or on the boss's closing scene, one of the two";
    }
    EXPECT_GE(worldLevels, 7);
}

// A player reaches every level of a world from that world's level select
// (not only by playing on from the level before) by a button on the screen,
// and the world select has a button for every level select.
TEST(SampleScreensTest, EveryWorldLevelHasAButtonOnTheScreenOfItsLevelSelect)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::map<std::string, std::set<std::string>> buttonsOn; // level id -> the level ids its buttons open
    for (Builder::LevelSource const& level : game.levels) {
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                auto const target = behaviour.properties.find("level");
                if (target != behaviour.properties.end() &&
                    (behaviour.className == "LevelButtonBehaviour" || behaviour.className == "WorldButtonBehaviour")) {
                    buttonsOn[std::to_string(level.id)].insert(target->second);
                }
            }
        }
    }
    // The screen layers do not scroll: a level button must lie on the
    // 480 x 320 screen to be seen and pressed.
    for (Builder::LevelSource const& level : game.levels) {
        for (Builder::PlacedObject const& object : level.objects) {
            bool const isLevelButton = std::any_of(object.record.behaviours.begin(), object.record.behaviours.end(),
                                                   [](auto const& b) { return b.className == "LevelButtonBehaviour"; });
            if (isLevelButton && object.layerId == Builder::LayerId::Hud) {
                float const* box = object.record.bounds;
                EXPECT_TRUE(box[0] >= 0.0f && box[1] >= 0.0f && box[2] <= 480.0f && box[3] <= 320.0f)
                    << level.name << ": a level button lies off the screen at " << box[0] << ", " << box[1];
            }
        }
    }
    std::set<std::string> levelSelects;
    for (Builder::LevelSource const& level : game.levels) {
        if (!level.properties.contains("toboWorld")) {
            continue;
        }
        SCOPED_TRACE(level.name);
        ASSERT_TRUE(level.properties.contains("levelSelect"));
        std::string const select = level.properties.at("levelSelect");
        levelSelects.insert(select);
        EXPECT_TRUE(buttonsOn[select].contains(std::to_string(level.id))) << "no button on its level select opens it";
    }
    std::set<std::string> worldButtons;
    for (auto const& [level, targets] : buttonsOn) {
        worldButtons.insert(targets.begin(), targets.end());
    }
    for (std::string const& select : levelSelects) {
        EXPECT_TRUE(worldButtons.contains(select)) << "level select " << select << " is opened by no button";
    }
}
