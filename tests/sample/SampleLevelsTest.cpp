#include "SampleGameFixture.h"

#include "builder/Art.h"
#include "builder/Bundle.h"
#include "builder/Grid.h"
#include "builder/Sample.h"

#include "game/level/AnimationInstance.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/GameSetup.h"
#include "game/level/LevelBackdrop.h"
#include "game/level/LevelGeometry.h"
#include "game/level/LevelLayer.h"
#include "game/level/ProjectFormat.h"
#include "game/objects/Actor.h"
#include "game/objects/Camera.h"
#include "game/level/LevelProgress.h"
#include "shell/Shell.h"

#include "engine/renderer/Renderer.h"
#include "util/TimeStep.h"

#include "support/LevelFixture.h"
#include "support/TempDir.h"

#include "audio/ISoundManager.h"
#include "engine/core/Engine.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

using SampleTests::BundleDir;
constexpr float FrameTime = 1.0f / 60.0f;

class SampleGameTest : public SampleTests::SampleGameFixture {
protected:
    // Frames as the game runs them headless: one fixed step each, the
    // engine's inputs rolled, then a render. A short script of touches steers
    // right (right half of the screen) long enough to reach the mechanisms a
    // level opens with, then left, then lets go. `atFrame` runs after the
    // frames listed in `checks`.
    void Run(App::LevelTask& level, int frames, std::set<int> const& checks = {},
             std::function<void(int)> const& atFrame = {})
    {
        for (int i = 0; i < frames; ++i) {
            float const time = FrameTime * static_cast<float>(i + 1);
            if (i == 30) {
                engine.PointerPressed(1, 900.0f, 320.0f, time);
            } else if (i == 330) {
                engine.PointerMoved(1, 60.0f, 320.0f, time);
            } else if (i == 480) {
                engine.PointerReleased(1, 60.0f, 320.0f, time);
            }
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level.OnUpdate(ts);
            engine.Update(ts);
            level.OnRender(*engine.GetRenderer());
            if (atFrame && checks.contains(i + 1)) {
                atFrame(i + 1);
            }
        }
    }
};

// The ids of the actors a player would look at and see nothing: shown, on a
// shown layer, but with no clip or a clip whose frame has no picture.
std::vector<std::string> BlankActors(App::LevelTask const& level)
{
    std::vector<std::string> blank;
    for (auto const& object : level.GetObjects()) {
        auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
        std::shared_ptr<App::LevelLayer> const layer = actor ? actor->GetLayer() : nullptr;
        if (!actor || !actor->IsVisible() || !layer || !layer->IsVisible()) {
            continue;
        }
        std::shared_ptr<App::AnimationInstance> const& clip = actor->GetCurrentAnimation();
        if (!clip || clip->GetCurrentFrame().texture == 0) {
            blank.push_back(std::to_string(actor->GetId()) + " (template " + std::to_string(actor->GetDataId()) + ")");
        }
    }
    return blank;
}

// A level's grid as the builder reads it; every symbol that is no terrain
// counts as an object, whatever the legend names it.
Builder::Grid LevelGrid(std::string const& name)
{
    std::ifstream in(std::string(RUX_SOURCE_DIR) + "/media/levels/" + name + ".txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::map<char, std::string> legend;
    for (char const c : text.str()) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && c != 'X' && c != 'B') {
            legend[c] = "object";
        }
    }
    return Builder::Grid::Parse(name, text.str(), legend);
}

bool UsesTemplate(Builder::PlacedObject const& object, Builder::SampleGame const& game, char const* name)
{
    return object.record.classId == game.templates.at(name).record.classId;
}

float HeroProperty(Builder::SampleGame const& game, char const* key)
{
    for (auto const& behaviour : game.templates.at("hero").record.behaviours) {
        if (behaviour.className == "RuxPlayerBehaviour") {
            return std::stof(behaviour.properties.at(key));
        }
    }
    return 0.0f;
}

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

// Every sample level loads, shows a camera, and plays several hundred frames
// of a walk without a line of diagnostics: every object found its animation
// set, every behaviour its properties and its partners. Now and then every
// actor that is shown is checked to draw something.
TEST_F(SampleGameTest, EverySampleLevelRunsWithoutADiagnosticAndEveryShownActorDraws)
{
    for (auto const& [id, file] : project->GetLevelTable()) {
        SCOPED_TRACE(file);
        ::testing::internal::CaptureStdout();
        std::shared_ptr<App::LevelTask> level;
        std::map<int, std::vector<std::string>> blank;
        try {
            level = Load(id);
            Run(*level, 600, {1, 150, 330, 600}, [&](int frame) {
                if (std::vector<std::string> ids = BlankActors(*level); !ids.empty()) {
                    blank[frame] = std::move(ids);
                }
            });
        } catch (std::exception const& e) {
            ADD_FAILURE() << "threw: " << e.what();
        }
        std::string const output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "");
        for (auto const& [frame, ids] : blank) {
            std::string list;
            for (std::string const& actor : ids) {
                list += " " + actor;
            }
            ADD_FAILURE() << "at frame " << frame << " these shown actors draw nothing:" << list;
        }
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

// What a level places on its sky layer shows in front of the sky there, in
// the band it was placed in: the clouds of each level, and the ending's
// dusk, change its first frame.
TEST_F(SampleGameTest, WhatALevelPlacesOnItsSkyLayerShowsInFrontOfTheSky)
{
    Context().Resize(960, 640);
    int levelsWithSkyActors = 0;
    for (auto const& [id, file] : project->GetLevelTable()) {
        std::shared_ptr<App::LevelTask> const level = Load(id);
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
        std::shared_ptr<App::LevelLayer> const sky = level->FindLayer(Builder::LayerId::Sky);
        std::vector<std::shared_ptr<App::Actor>> skyActors;
        for (auto const& object : level->GetObjects()) {
            auto const actor = std::dynamic_pointer_cast<App::Actor>(object);
            if (actor && sky && actor->GetLayer() == sky && actor->IsVisible()) {
                skyActors.push_back(actor);
            }
        }
        if (skyActors.empty()) {
            continue;
        }
        SCOPED_TRACE(file);
        ++levelsWithSkyActors;
        auto const draw = [&] {
            glViewport(0, 0, 960, 640);
            ZRenderer::Renderer& renderer = *engine.GetRenderer();
            renderer.BeginFrame();
            level->OnRender(renderer);
            renderer.EndFrame();
            return Context().ReadPixels();
        };
        std::vector<std::uint8_t> const shown = draw();
        for (auto const& actor : skyActors) {
            actor->SetVisible(false);
        }
        EXPECT_TRUE(draw() != shown) << skyActors.size() << " actors on the sky layer change nothing";
    }
    EXPECT_GE(levelsWithSkyActors, 2);
}

// The game's own start-up on the sample, as the engine runs it: the set-up
// reads the project, loads every sample and starts the start level behind
// its fade, whose frames then run without a failure.
class SampleStartTest : public TestSupport::GLTest {
protected:
    SampleStartTest()
    {
        ZEngine::InstallGame(App::MakeGame());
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
    // Within the intro's own half second: it moves on to the title by itself.
    for (int frame = 0; frame < 20; ++frame) {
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

// The intro moves on to the title by itself (here no shell plays its movie,
// so only its timer runs); the title then waits for the player, a minute
// and more without input, as it does after Esc from the map.
TEST_F(SampleStartTest, TheIntroMovesOnToTheTitleWhichWaitsForThePlayer)
{
    App::Project* const project = App::GetProject();
    if (project == nullptr) {
        FAIL() << ::testing::internal::GetCapturedStdout();
    }
    std::uint64_t const title = project->GetLevelIdsByName().at("title");
    auto const running = [&] { return project->GetCurrentLevel() ? project->GetCurrentLevel()->GetLevelId() : 0; };
    auto const run = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            engine.Update(ZUtil::TimeStep(1, FrameTime, FrameTime));
        }
    };
    auto const go = [&](std::uint64_t level) {
        project->LoadLevel(level, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
        run(30);
    };
    for (int frame = 0; frame < 120 && running() != title; ++frame) {
        run(1);
    }
    ASSERT_EQ(running(), title);
    run(3700);
    EXPECT_EQ(running(), title) << "a minute on";
    go(project->GetLevelIdsByName().at("worlds"));
    go(title);
    run(3700);
    EXPECT_EQ(running(), title) << "a minute after coming back from the map";
    std::string const output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("Failed"), std::string::npos) << output;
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
    // The screen layers do not scroll, nor does the panel layer of a level
    // select, whose camera stands still over the 480 x 320 design screen its
    // margin surrounds: a level button must lie on that screen to be seen and
    // pressed on every window.
    for (Builder::LevelSource const& level : game.levels) {
        for (Builder::PlacedObject const& object : level.objects) {
            bool const isLevelButton = std::any_of(object.record.behaviours.begin(), object.record.behaviours.end(),
                                                   [](auto const& b) { return b.className == "LevelButtonBehaviour"; });
            if (isLevelButton &&
                (object.layerId == Builder::LayerId::Hud || object.layerId == Builder::LayerId::Secret)) {
                float box[4];
                std::copy(std::begin(object.record.bounds), std::end(object.record.bounds), box);
                if (object.layerId == Builder::LayerId::Secret) {
                    for (int i = 0; i < 4; ++i) {
                        box[i] -= static_cast<float>(level.margin[i % 2] * Builder::Grid::CellSize);
                    }
                }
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

// Water is drawn by its cells and felt through its area object: the two cover
// the same cells. The hero floats at the top of the water, so a pool is
// filled to the brim: nothing solid stands above the ground beside it, or the
// hero bobs against the bank and cannot get out.
// What a player tells apart by look or sound: a water splash is heard, a
// harmless ball does not wear the picture of things that hurt, a level
// select's three icons differ, and a prompt has a title (a web link's, the
// game's name).
TEST(SampleLevelsTest, SplashesSoundHarmlessThingsLookHarmlessIconsDifferAndPromptsHaveTitles)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::set<std::string> sounds;
    for (Builder::SampleSource const& sample : game.samples) {
        sounds.insert(sample.name);
    }
    for (char const* splash : {"water1", "water2", "water3"}) {
        EXPECT_TRUE(sounds.contains(splash)) << "the water plays " << splash;
    }

    auto const artOf = [&](char const* name) { return game.templates.at(name).art; };
    for (auto const& [name, source] : game.templates) {
        bool hurts = false;
        for (auto const& behaviour : source.record.behaviours) {
            hurts = hurts || behaviour.className == "DeadlyBehaviour" || behaviour.className == "FinalBossBulletBehaviour";
        }
        if (hurts) {
            EXPECT_NE(source.art, artOf("ball")) << "the harmless ball looks like " << name;
        }
    }
    std::set<std::string> const icons{artOf("select-salamander"), artOf("select-diamond"), artOf("select-shoe")};
    EXPECT_EQ(icons.size(), 3u) << "a level select's icons share a picture";
    // The map's three icons under a world stand for its salamanders, coins and
    // jumps, not for three of its levels: each wears the picture of its kind.
    std::set<std::string> const worldIcons{artOf("medal-salamander"), artOf("medal-diamond"), artOf("medal-shoe")};
    EXPECT_EQ(worldIcons.size(), 3u) << "the map's world icons share a picture";
    // Over its levels a select shows a star only for one done perfectly:
    // nothing else there may wear a star.
    for (Builder::LevelSource const& level : game.levels) {
        bool select = false;
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                select = select || behaviour.className == "LevelSelectController";
            }
        }
        for (Builder::PlacedObject const& object : level.objects) {
            EXPECT_FALSE(select && UsesTemplate(object, game, "exit")) << level.name << " shows an exit's starred box";
        }
    }

    int prompts = 0;
    for (Builder::LevelSource const& level : game.levels) {
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                auto const& properties = behaviour.properties;
                if (properties.contains("promptMessage") && !properties.at("promptMessage").empty()) {
                    ++prompts;
                    EXPECT_TRUE(properties.contains("promptTitle") && !properties.at("promptTitle").empty())
                        << level.name << ": the " << behaviour.className << " asking \""
                        << properties.at("promptMessage") << "\" has no title";
                    // A box asking to leave for a web page comes from the
                    // game, and says so, whatever site the page is on.
                    if (behaviour.className == "WebLinkButtonBehaviour" && properties.contains("promptTitle")) {
                        EXPECT_EQ(properties.at("promptTitle"), App::GameTitle)
                            << level.name << ": the web link to " << properties.at("url");
                    }
                }
            }
        }
    }
    EXPECT_GE(prompts, 3);
}

// A level select's icons and the map's world icons light only when every
// level of the world has its salamander found and all its coins taken: each
// game level, the arena too, holds coins, a diamond and a salamander.
TEST(SampleLevelsTest, EveryGameLevelHoldsCoinsADiamondAndASalamanderToFind)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    for (Builder::LevelSource const& level : game.levels) {
        if (!level.properties.contains("toboWorld")) {
            continue;
        }
        std::map<std::string, int> found;
        for (Builder::PlacedObject const& object : level.objects) {
            for (char const* kind : {"coins", "diamond", "salamander"}) {
                found[kind] += UsesTemplate(object, game, kind) ? 1 : 0;
            }
        }
        for (auto const& [kind, count] : found) {
            EXPECT_GE(count, 1) << level.name << " holds no " << kind;
        }
    }
}

TEST(SampleLevelsTest, EveryPoolLiesUnderAWaterAreaAndIsFilledToTheBrim)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        Builder::Grid const grid = LevelGrid(level.name);
        std::vector<Builder::PlacedObject const*> areas;
        for (Builder::PlacedObject const& object : level.objects) {
            if (UsesTemplate(object, game, "water")) {
                areas.push_back(&object);
            }
        }
        auto const covered = [&](int column, int row) {
            float const x = static_cast<float>(grid.CellX(column)) + 16.0f;
            float const y = static_cast<float>(grid.CellY(row)) + 16.0f;
            return std::any_of(areas.begin(), areas.end(), [&](Builder::PlacedObject const* area) {
                float const* box = area->record.bounds;
                return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
            });
        };
        for (int row = 0; row < grid.Rows(); ++row) {
            for (int column = 0; column < grid.Columns(); ++column) {
                if (grid.At(column, row) != '~') {
                    continue;
                }
                EXPECT_TRUE(covered(column, row)) << "water cell " << column << ", " << row << " has no water area";
                for (int side : {column - 1, column + 1}) {
                    EXPECT_FALSE(grid.IsSolid(side, row) && grid.IsSolid(side, row - 1))
                        << "the bank beside water cell " << column << ", " << row << " stands above the water";
                }
            }
        }
        for (Builder::PlacedObject const* area : areas) {
            float const* box = area->record.bounds;
            for (int column = 0; column < grid.Columns(); ++column) {
                float const x = static_cast<float>(grid.CellX(column)) + 16.0f;
                if (x < box[0] || x > box[2]) {
                    continue;
                }
                bool water = false;
                for (int row = 0; row < grid.Rows(); ++row) {
                    float const y = static_cast<float>(grid.CellY(row)) + 16.0f;
                    water = water || (grid.At(column, row) == '~' && box[1] <= y && y <= box[3]);
                }
                EXPECT_TRUE(water) << "the water area at " << box[0] << " reaches over column " << column
                                   << ", where no water is drawn";
            }
        }
    }
}

// From where the hero starts, the surfaces of the terrain it can bounce onto
// (each bounce rises jumpHeight, a spring's top its jumpPower; it moves
// sideways at maxVelocity while in the air) lead to the level's exit, and so
// they do from every surface it can get to: no pit or pocket keeps it from the
// exit for good. A level whose way up needs a helper bird is left out: the
// bird carries the hero where no bounce reaches.
TEST(SampleLevelsTest, TheExitCanBeReachedFromEveryPlaceTheHeroCanGetTo)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    float const gravity = 500.0f;
    float const rise = HeroProperty(game, "jumpHeight");
    float const speed = HeroProperty(game, "maxVelocity");
    int checked = 0;
    for (Builder::LevelSource const& level : game.levels) {
        Builder::PlacedObject const* start = nullptr;
        Builder::PlacedObject const* exit = nullptr;
        bool bird = false;
        for (Builder::PlacedObject const& object : level.objects) {
            start = UsesTemplate(object, game, "hero") ? &object : start;
            exit = UsesTemplate(object, game, "exit") ? &object : exit;
            bird = bird || UsesTemplate(object, game, "bird");
        }
        if (start == nullptr || exit == nullptr || bird || !level.properties.contains("toboWorld")) {
            continue;
        }
        SCOPED_TRACE(level.name);
        ++checked;
        Builder::Grid const grid = LevelGrid(level.name);
        // Runs of cells the hero can stand on: solid or one-way, with room
        // above; and the tops of springs, with the rise they give.
        struct Surface {
            int row, first, last;
            bool oneWay;
            float rise;
        };
        std::vector<Surface> surfaces;
        auto const floor = [&](int column, int row) { return grid.IsSolid(column, row) || grid.At(column, row) == '='; };
        auto const standable = [&](int column, int row) { return floor(column, row) && !floor(column, row - 1); };
        for (int row = 0; row < grid.Rows(); ++row) {
            for (int column = 0; column < grid.Columns(); ++column) {
                if (standable(column, row) && (column == 0 || !standable(column - 1, row))) {
                    int last = column;
                    bool oneWay = grid.At(column, row) == '=';
                    while (standable(last + 1, row)) {
                        ++last;
                        oneWay = oneWay && grid.At(last, row) == '=';
                    }
                    surfaces.push_back({row, column, last, oneWay, rise});
                }
            }
        }
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                if (behaviour.className == "SpringBehaviour") {
                    float const* box = object.record.bounds;
                    int const row = grid.Rows() - static_cast<int>(box[3]) / 32;
                    surfaces.push_back({row, static_cast<int>(box[0]) / 32, static_cast<int>(box[2] - 1.0f) / 32, false,
                                        std::stof(behaviour.properties.at("jumpPower"))});
                }
            }
        }
        auto const top = [&](int row) { return 32.0f * static_cast<float>(grid.Rows() - row); };
        // Whether the hero bounces from a onto b: b no higher than a bounce,
        // near enough for the time in the air, no wall between them, and,
        // where one lies over the other, a way round: it falls past a's end
        // onto b below, or rises through b above where b is one-way.
        auto const hop = [&](Surface const& a, Surface const& b) {
            float const up = top(b.row) - top(a.row);
            if (up > a.rise - 2.0f) {
                return false;
            }
            bool const over = b.first <= a.last && a.first <= b.last;
            if (over && up < 0.0f && b.first >= a.first && b.last <= a.last) {
                return false;
            }
            if (over && up > 0.0f && !b.oneWay && b.first <= a.first && b.last >= a.last) {
                return false;
            }
            int const from = b.first > a.last ? a.last + 1 : b.last + 1;
            int const to = b.first > a.last ? b.first - 1 : a.first - 1;
            float const low = std::min(top(a.row), top(b.row));
            float const peak = top(a.row) + a.rise;
            for (int column = from; column <= to; ++column) {
                for (int row = 0; row < grid.Rows(); ++row) {
                    if (grid.IsSolid(column, row) && top(row) > low && top(row) - 32.0f < peak) {
                        return false;
                    }
                }
            }
            float const gap = 32.0f * static_cast<float>(std::max(0, to - from + 1));
            float const launch = std::sqrt(2.0f * gravity * a.rise);
            return gap <= speed * (launch + std::sqrt(launch * launch - 2.0f * gravity * up)) / gravity;
        };
        // The row of an object's centre, and the surface under it.
        auto const rowOf = [&](Builder::PlacedObject const& object) {
            return grid.Rows() - 1 - static_cast<int>((object.record.bounds[1] + object.record.bounds[3]) / 2.0f) / 32;
        };
        auto const under = [&](Builder::PlacedObject const& object) {
            int const column = static_cast<int>((object.record.bounds[0] + object.record.bounds[2]) / 2.0f) / 32;
            for (int row = std::max(rowOf(object), 0); row < grid.Rows(); ++row) {
                for (std::size_t i = 0; i < surfaces.size(); ++i) {
                    if (surfaces[i].row == row && surfaces[i].first <= column && column <= surfaces[i].last) {
                        return static_cast<int>(i);
                    }
                }
            }
            return -1;
        };
        int const from = under(*start);
        int const goal = under(*exit);
        ASSERT_GE(from, 0);
        ASSERT_GE(goal, 0);
        EXPECT_EQ(surfaces[static_cast<std::size_t>(goal)].row, rowOf(*exit) + 1) << "the exit floats above the ground";
        auto const reachable = [&](int origin) {
            std::set<int> reached{origin};
            std::vector<int> open{origin};
            while (!open.empty()) {
                Surface const a = surfaces[static_cast<std::size_t>(open.back())];
                open.pop_back();
                for (std::size_t i = 0; i < surfaces.size(); ++i) {
                    if (!reached.contains(static_cast<int>(i)) && hop(a, surfaces[i])) {
                        reached.insert(static_cast<int>(i));
                        open.push_back(static_cast<int>(i));
                    }
                }
            }
            return reached;
        };
        std::set<int> const reached = reachable(from);
        EXPECT_TRUE(reached.contains(goal)) << "the exit on row " << surfaces[static_cast<std::size_t>(goal)].row
                                            << " is out of the hero's reach";
        for (int const place : reached) {
            Surface const& trap = surfaces[static_cast<std::size_t>(place)];
            EXPECT_TRUE(reachable(place).contains(goal))
                << "from row " << trap.row << ", columns " << trap.first << " to " << trap.last
                << ", the hero can never get to the exit";
        }
    }
    EXPECT_GE(checked, 5);
}

// The results screen shows the level's salamander as found ("on") or still
// to find ("off"), and the selects show medals "on" or bettered ("best"): the
// art of each such icon has those clips, or the icon draws nothing at all.
TEST(SampleLevelsTest, TheScreensIconsHaveTheLooksTheirControllersShow)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::map<std::uint64_t, std::string> const sets = game.AnimationSets();
    auto const expectLooks = [&](std::uint64_t classId, std::vector<std::string> const& looks, std::string const& what) {
        ASSERT_TRUE(sets.contains(classId)) << what << " has no art";
        std::set<std::string> clips;
        for (Builder::ArtClip const& clip : Builder::ArtClips(sets.at(classId))) {
            clips.insert(clip.name);
        }
        for (std::string const& look : looks) {
            EXPECT_TRUE(clips.contains(look)) << what << " (art " << sets.at(classId) << ") has no clip " << look;
        }
    };
    int checked = 0;
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                auto const& properties = behaviour.properties;
                if (behaviour.className == "LevelCompleteController" && properties.contains("salamanderCheck")) {
                    std::uint64_t const id = std::stoull(properties.at("salamanderCheck"));
                    auto const check = std::find_if(level.objects.begin(), level.objects.end(),
                                                    [id](auto const& o) { return o.record.id == id; });
                    ASSERT_NE(check, level.objects.end());
                    expectLooks(check->record.classId, {"on", "off"}, "the results' salamander");
                    ++checked;
                }
                for (auto const& [key, looks] : std::map<std::string, std::vector<std::string>>{
                         {"salamanderClass", {"on"}}, {"diamondClass", {"on"}}, {"shoeClass", {"on", "best"}}}) {
                    if (properties.contains(key)) {
                        expectLooks(std::stoull(properties.at(key)), looks, behaviour.className + "'s " + key);
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GE(checked, 7);
}

// A player leaves a level for its level select from the pause menu (its quit
// button ends the game), and leaves a select screen by Escape as by its back
// button.
TEST(SampleScreensTest, EveryPauseMenuLeadsToALevelSelectAndEverySelectGoesBackOnEscape)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::set<std::string> levelIds;
    for (Builder::LevelSource const& level : game.levels) {
        levelIds.insert(std::to_string(level.id));
    }
    int pauseMenus = 0;
    int backButtons = 0;
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        std::map<std::string, std::map<std::string, std::string> const*> buttonsById; // object id -> button properties
        std::set<std::string> classes;
        std::vector<std::string> backs;
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                classes.insert(behaviour.className);
                if (behaviour.className == "LevelButtonBehaviour") {
                    buttonsById[std::to_string(object.record.id)] = &behaviour.properties;
                }
                if ((behaviour.className == "LevelSelectController" || behaviour.className == "WorldSelectController") &&
                    behaviour.properties.contains("backButton")) {
                    backs.push_back(behaviour.properties.at("backButton"));
                }
            }
        }
        if (classes.contains("PauseMenuController")) {
            ++pauseMenus;
            EXPECT_TRUE(classes.contains("LevelSelectButton")) << "the pause menu has no way to the level select";
            EXPECT_TRUE(level.properties.contains("levelSelect") && levelIds.contains(level.properties.at("levelSelect")))
                << "the level names no level select to go back to";
        }
        for (std::string const& back : backs) {
            ++backButtons;
            ASSERT_TRUE(buttonsById.contains(back)) << "the back button is no level button";
            auto const& properties = *buttonsById.at(back);
            EXPECT_TRUE(properties.contains("cancelButton") && properties.at("cancelButton") == "1")
                << "the back button does not answer Escape";
        }
    }
    EXPECT_GE(pauseMenus, 8);
    EXPECT_GE(backButtons, 3);
}

// A helper bird lifts its rider until the rider's head meets something solid:
// a level with a bird has a roof, or a ride carries the hero out of the top
// of the level for good.
TEST(SampleLevelsTest, ALevelWithAHelperBirdHasARoof)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    int birds = 0;
    for (Builder::LevelSource const& level : game.levels) {
        bool const bird = std::any_of(level.objects.begin(), level.objects.end(),
                                      [&](auto const& object) { return UsesTemplate(object, game, "bird"); });
        if (!bird) {
            continue;
        }
        SCOPED_TRACE(level.name);
        ++birds;
        Builder::Grid const grid = LevelGrid(level.name);
        for (int column = 0; column < grid.Columns(); ++column) {
            EXPECT_TRUE(grid.IsSolid(column, 0)) << "no roof over column " << column;
        }
    }
    EXPECT_GE(birds, 1);
}

// On each layer of a screen no two buttons overlap, and a text that overlaps
// a button is that button's label, centred inside it: captions and titles
// stay clear of the buttons. A text takes the room its letters need (Vera
// Bold averages 0.62 of the font size a letter), and a caption that a button
// writes at run time its whole box.
TEST(SampleScreensTest, NoButtonOverlapsAnotherButtonOrAnotherButtonsCaption)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::map<std::uint64_t, std::string> const sets = game.AnimationSets();
    auto const isButton = [&](Builder::PlacedObject const& object) {
        auto const art = sets.find(object.record.classId);
        return art != sets.end() &&
               (art->second == "button" || art->second == "toggle-button" || art->second == "quit-button");
    };
    struct Box {
        float x0, y0, x1, y1;
        bool Overlaps(Box const& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
        bool Holds(float x, float y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
    };
    int buttons = 0;
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        std::set<std::string> captions;
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                if (behaviour.properties.contains("caption")) {
                    captions.insert(behaviour.properties.at("caption"));
                }
            }
        }
        auto const boxOf = [&](Builder::PlacedObject const& object) {
            float const* b = object.record.bounds;
            Box box{b[0], b[1], b[2], b[3]};
            auto const& properties = object.record.properties;
            if (object.record.type == App::ObjectType::TextObject && !captions.contains(std::to_string(object.record.id))) {
                float const size = properties.contains("fontSize") ? std::stof(properties.at("fontSize")) : 16.0f;
                float const width = 0.62f * size * static_cast<float>(properties.contains("text") ? properties.at("text").size() : 0);
                float const x = (b[0] + b[2]) / 2.0f;
                float const y = (b[1] + b[3]) / 2.0f;
                box = Box{x - width / 2.0f, y - size / 2.0f, x + width / 2.0f, y + size / 2.0f};
            }
            return box;
        };
        for (Builder::PlacedObject const& button : level.objects) {
            if (!isButton(button)) {
                continue;
            }
            ++buttons;
            Box const box = boxOf(button);
            for (Builder::PlacedObject const& other : level.objects) {
                Box const them = boxOf(other);
                if (&other == &button || other.layerId != button.layerId || !box.Overlaps(them)) {
                    continue;
                }
                float const x = (them.x0 + them.x1) / 2.0f;
                float const y = (them.y0 + them.y1) / 2.0f;
                EXPECT_FALSE(isButton(other)) << "buttons overlap at " << x << ", " << y;
                if (other.record.type == App::ObjectType::TextObject) {
                    EXPECT_TRUE(box.Holds(x, y))
                        << "a text at " << x << ", " << y << " runs into the button at " << box.x0 << ", " << box.y0;
                }
            }
        }
    }
    EXPECT_GE(buttons, 30);
}

// The game runs on the desktop, where the HUD always takes the scheme
// without on-screen controls: a control-scheme button would offer a choice
// that changes nothing the player sees, so no sample screen places one.
TEST(SampleScreensTest, NoScreenOffersAControlSchemeChoiceOnTheDesktop)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    for (Builder::LevelSource const& level : game.levels) {
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                EXPECT_NE(behaviour.className, "ControlSchemeButton") << level.name;
            }
        }
    }
}

// A level select's minimize button slides the controller's layer away by
// that layer's offset, which moves only a layer that follows the camera: the
// panel lies on such a layer, and the minimize button on another, so that it
// stays on the screen to bring the panel back.
TEST(SampleScreensTest, EveryLevelSelectPanelCanSlideAwayAndBack)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    int selects = 0;
    for (Builder::LevelSource const& level : game.levels) {
        SCOPED_TRACE(level.name);
        auto const layerOf = [&](std::string const& id) -> Builder::LayerSource const* {
            for (Builder::PlacedObject const& object : level.objects) {
                if (std::to_string(object.record.id) == id) {
                    for (Builder::LayerSource const& layer : level.layers) {
                        if (layer.id == object.layerId) {
                            return &layer;
                        }
                    }
                }
            }
            return nullptr;
        };
        for (Builder::PlacedObject const& object : level.objects) {
            for (auto const& behaviour : object.record.behaviours) {
                if (behaviour.className != "LevelSelectController") {
                    continue;
                }
                ++selects;
                Builder::LayerSource const* panel = layerOf(std::to_string(object.record.id));
                ASSERT_NE(panel, nullptr);
                EXPECT_TRUE(panel->parallax[0] != 0.0f && panel->parallax[1] != 0.0f)
                    << "the panel lies on the fixed layer " << panel->name << ", which no offset moves";
                ASSERT_TRUE(behaviour.properties.contains("minimizeButton"));
                Builder::LayerSource const* minimize = layerOf(behaviour.properties.at("minimizeButton"));
                ASSERT_NE(minimize, nullptr);
                EXPECT_NE(minimize->id, panel->id) << "the minimize button slides away with the panel";
            }
        }
    }
    EXPECT_GE(selects, 2);
}
