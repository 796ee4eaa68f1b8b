// The end of the sample game, as the game runs it: the boss's defeat starts
// the boss level's closing scene, which leads to the ending cutscene, whose
// confirming tap leads to the end-of-game screen, whose taps lead back to the
// title; keys leave the end screen too. Each screen is written as a PNG under the build folder
// (test-images/ending-flow/) for a person to look at.

#include "SampleGameFixture.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "game/level/GameSetup.h"
#include "game/ui/CutsceneEndingController.h"
#include "game/ui/EndOfGameController.h"
#include "game/ui/EndOfGameCutsceneController.h"
#include "persistence/Achievements.h"
#include "support/GameEntryStubs.h"

#include "util/FourCC.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr int ScreenWidth = 960;
constexpr int ScreenHeight = 640;
constexpr std::uint32_t Plain(char const* chars) { return ZUtil::FourCC(chars).GetValue(); }

class EndingFlowTest : public TestSupport::GLTest {
protected:
    EndingFlowTest()
    {
        ZEngine::InstallGame(App::MakeGame());
        Context().Resize(ScreenWidth, ScreenHeight);
        ZEngine::Engine::SetInstance(&engine);
        App::LevelTask::FixRandomSeed(1);
        ::testing::internal::CaptureStdout();
        engine.Init(false, "", SampleTests::BundleDir(), documents.Path().string(), ScreenWidth, ScreenHeight);
        std::filesystem::create_directories(folder);
    }
    ~EndingFlowTest() override
    {
        App::Shutdown();
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
        App::LevelTask::ClearFixedRandomSeed();
    }

    App::Project& Project() { return *App::GetProject(); }
    std::uint64_t LevelId(std::string const& name) { return Project().GetLevelIdsByName().at(name); }
    std::uint64_t Running()
    {
        auto level = Project().GetCurrentLevel();
        return level ? level->GetLevelId() : 0;
    }
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            engine.Update(ZUtil::TimeStep(1, FrameTime, FrameTime));
            m_Seconds += FrameTime;
        }
    }
    bool RunUntilLevel(std::uint64_t id, int frames)
    {
        for (int i = 0; i < frames && Running() != id; ++i) {
            Run(1);
        }
        return Running() == id;
    }
    void Tap()
    {
        engine.PointerPressed(1, 480.0f, 320.0f, m_Seconds);
        Run(2);
        engine.PointerReleased(1, 480.0f, 320.0f, m_Seconds);
        Run(2);
    }
    void PressKey(char const* name)
    {
        engine.GetBufferedKeyboardInput()->OnKeyDown(Plain(name));
        Run(2);
        engine.GetBufferedKeyboardInput()->OnKeyUp(Plain(name));
        Run(2);
    }
    void Snapshot(std::string const& name)
    {
        engine.Render();
        TestSupport::WritePng((folder / (name + ".png")).string(), ScreenWidth, ScreenHeight, Context().ReadPixels());
    }
    template <typename T>
    std::shared_ptr<T> Find()
    {
        return Project().GetCurrentLevel()->FindBehaviour<T>();
    }
    App::Achievements::Names Achieved()
    {
        App::Achievements::Names names;
        App::Achievements::Scores scores;
        Project().GetAchievements()->GetPending(names, scores, true);
        std::sort(names.begin(), names.end());
        return names;
    }

    TestSupport::TempDir documents;
    ZEngine::Engine engine;
    std::filesystem::path const folder = std::filesystem::path(RUX_BINARY_DIR) / "test-images" / "ending-flow";
    float m_Seconds = 0.0f;
};

TEST_F(EndingFlowTest, TheBeatenBossLeadsThroughTheEndingAndTheEndScreenBackToTheTitle)
{
    ASSERT_NE(App::GetProject(), nullptr) << ::testing::internal::GetCapturedStdout();
    Run(2);
    std::uint64_t const bossLevel = LevelId("w2-4");
    Project().LoadLevel(bossLevel, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
    ASSERT_TRUE(RunUntilLevel(bossLevel, 30));
    Run(2);
    // The hero where the last fight leaves it, in the boss's last area.
    auto const hero = Find<App::RuxPlayerBehaviour>();
    ASSERT_NE(hero, nullptr);
    hero->GetBody()->SetTransform((1.0f / App::CollisionWorld::PixelsPerMetre) * b2Vec2(2850.0f, 120.0f), 0.0f);
    Run(90);

    // The boss as its last hit leaves it: dying in its last area, a moment
    // before the end of its death; its defeat sends the level's last signal.
    auto const boss = Find<App::FinalBossBehaviour>();
    ASSERT_NE(boss, nullptr);
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    boss->SaveState(scope);
    scope.Set<int>(ZUtil::Keys::st8, static_cast<int>(App::FinalBossBehaviour::State::Dying));
    scope.Set<int>(Plain("crSd"), boss->GetAreaCount());
    scope.Set<float>(Plain("nxtI"), 2800.0f);
    scope.Set<float>(Plain("dthT"), 2.9f);
    boss->RestoreState(scope);
    boss->GetOwnerActor()->SetPaused(false);
    auto const closing = Find<App::EndOfGameCutsceneController>();
    ASSERT_NE(closing, nullptr);
    Run(10);
    ASSERT_EQ(boss->GetState(), App::FinalBossBehaviour::State::Defeated);
    ASSERT_TRUE(closing->IsRunning()) << "armed by the boss's defeat";
    Run(30);
    Snapshot("01-boss-level-scene-begins");
    Run(270);
    Snapshot("02-boss-level-walk");
    Run(180);
    EXPECT_EQ(Achieved(), (App::Achievements::Names{"bossbeat", "perfectbossbeat"}));

    std::uint64_t const ending = LevelId("ending");
    ASSERT_TRUE(RunUntilLevel(ending, 200)) << "the closing scene loads the ending at 8 s";
    Run(150);
    auto const scene = Find<App::CutsceneEndingController>();
    ASSERT_NE(scene, nullptr);
    Snapshot("03-ending-pan");
    Run(60 * 7);
    EXPECT_TRUE(scene->HasPlayedBossAnimation()) << "the camera has passed below the boss";
    Snapshot("04-ending-night");
    Run(60 * 6);
    Snapshot("05-ending-closing-caption");
    Run(60 * 4);
    ASSERT_TRUE(scene->IsPromptShown());
    Run(40);
    Snapshot("06-ending-prompt");
    EXPECT_NE(std::find(Achieved().begin(), Achieved().end(), "credits"), Achieved().end());
    Tap();

    std::uint64_t const endScreen = LevelId("the-end");
    ASSERT_TRUE(RunUntilLevel(endScreen, 300)) << "after the white fade";
    Run(20);
    Snapshot("07-end-screen-fly-in");
    Run(120);
    Snapshot("08-end-screen");
    auto const screen = Find<App::EndOfGameController>();
    ASSERT_NE(screen, nullptr);
    Tap();
    ASSERT_TRUE(screen->IsInformationShown());
    Run(60);
    Snapshot("09-end-screen-information");
    Tap();
    ASSERT_TRUE(screen->IsLeaving());

    std::uint64_t const title = LevelId("title");
    ASSERT_TRUE(RunUntilLevel(title, 120));
    Run(90);
    Snapshot("10-title");
    std::string const output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("Failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("Error"), std::string::npos) << output;
}

// At a keyboard the end screen is left as by taps: accept, Return or cancel
// calls up the information, even pressed in the screen's fifth frame while
// the figures still fly in, and a second press returns to the title.
TEST_F(EndingFlowTest, AcceptReturnOrCancelLeavesTheEndScreenAsTapsDoFromItsFirstFrames)
{
    ASSERT_NE(App::GetProject(), nullptr) << ::testing::internal::GetCapturedStdout();
    Run(2);
    std::uint64_t const endScreen = LevelId("the-end");
    std::uint64_t const title = LevelId("title");
    for (char const* key : {"x", "ret", "esc"}) {
        SCOPED_TRACE(key);
        Project().LoadLevel(endScreen, true, 0.0f, 0.0f, App::Project::Colour(0, 0, 0, 1));
        ASSERT_TRUE(RunUntilLevel(endScreen, 30));
        Run(4);
        auto const screen = Find<App::EndOfGameController>();
        ASSERT_NE(screen, nullptr);
        PressKey(key);
        EXPECT_TRUE(screen->IsInformationShown());
        Run(40);
        PressKey(key);
        EXPECT_TRUE(screen->IsLeaving());
        EXPECT_TRUE(RunUntilLevel(title, 120));
    }
    ::testing::internal::GetCapturedStdout();
}

} // namespace
