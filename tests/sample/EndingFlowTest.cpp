// The end of the sample game, as the game runs it: the boss's defeat starts
// the boss level's closing scene, which leads to the ending cutscene, whose
// confirming tap leads to the end-of-game screen, whose taps lead back to the
// title; keys leave the end screen too. Each screen is written as a PNG under the build folder
// (test-images/ending-flow/) for a person to look at. At every screen shape
// the closing card reads: its caption on dark sky, the boss whole or gone.

#include "SampleGameFixture.h"
#include "SampleScreens.h"
#include "ScreenShapeList.h"

#include "engine/core/BufferedKeyboardInput.h"
#include "engine/renderer/Renderer.h"
#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/physics/CollisionWorld.h"
#include "game/level/GameSetup.h"
#include "game/objects/Camera.h"
#include "game/objects/TextObject.h"
#include "game/ui/CutsceneEndingController.h"
#include "game/ui/EndOfGameController.h"
#include "game/ui/EndOfGameCutsceneController.h"
#include "persistence/Achievements.h"
#include "shell/view/GameViewport.h"
#include "support/GameEntryStubs.h"

#include "util/FourCC.h"
#include "util/SaveKeys.h"
#include "util/SaveState.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

// The ending at every screen shape. From the end of its opening fade, through
// the pan and on the closing card, the boss is either whole inside the view or
// gone from it, never cut by its edge. On the card the night sky and the
// ground fill the screen, and the closing caption's letters stand inside it
// on dark sky (no moon or star behind them). The card is written under the
// build folder (test-images/ending-card/) for a person to look at.
class EndingCardTest : public SampleTests::SampleScreens, public testing::WithParamInterface<SampleTests::Shape> {
protected:
    EndingCardTest() : SampleScreens(static_cast<float>(Width()), static_cast<float>(Height()))
    {
        Context().Resize(Width(), Height());
    }

    // The game's part of the window, as the shell fits it (a square window
    // shows the game in a 4:3 band).
    static App::GameViewport Band()
    {
        return App::FitGameViewport(static_cast<int>(GetParam().width), static_cast<int>(GetParam().height));
    }
    static int Width() { return Band().width; }
    static int Height() { return Band().height; }

    // The level drawn as the engine draws a frame, over the whole screen.
    std::vector<std::uint8_t> Draw(App::LevelTask& level)
    {
        glViewport(0, 0, Width(), Height());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ZRenderer::Renderer& renderer = *engine.GetRenderer();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        renderer.Ortho(0.0f, ScreenWidth(), 0.0f, ScreenHeight(), -100.0f, 100.0f);
        renderer.BeginFrame();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        level.OnRender(renderer);
        renderer.EndFrame();
        return Context().ReadPixels();
    }
};

TEST_P(EndingCardTest, TheCaptionStandsOnDarkSkyAndTheBossIsWholeOrGone)
{
    std::shared_ptr<App::LevelTask> const level = LoadNamed("ending");
    ASSERT_TRUE(level);
    auto const scene = level->FindBehaviour<App::CutsceneEndingController>();
    auto const boss = level->FindBehaviour<App::FinalBossBehaviour>();
    ASSERT_TRUE(scene && boss);
    std::shared_ptr<App::TextObject> caption;
    for (auto const& object : level->GetObjects()) {
        auto const text = std::dynamic_pointer_cast<App::TextObject>(object);
        if (text && text->GetText().find("quiet stars") != std::string::npos) {
            caption = text;
        }
    }
    ASSERT_TRUE(caption) << "no closing caption";

    // From the end of the white fade the game opens the scene with, through
    // the pan and the card, until the prompt has blinked in.
    constexpr float FadeIn = 2.0f;
    std::shared_ptr<App::Camera> const camera = level->GetActiveCamera();
    int cut = 0;
    while (scene->GetTime() < scene->GetPanEnd() + 11.0f) {
        Run(*level, 1);
        if (scene->GetTime() < FadeIn) {
            continue;
        }
        b2Vec2 const half = 0.5f * camera->GetViewSize();
        b2Vec2 const low = camera->GetPosition() - half, high = camera->GetPosition() + half;
        int parts = 0, whole = 0, gone = 0;
        for (std::shared_ptr<App::Actor> const& part :
             {boss->GetOwnerActor(), boss->GetHead().GetActor(), boss->GetArm(true).GetSleeve(),
              boss->GetArm(true).GetHand(), boss->GetArm(false).GetSleeve(), boss->GetArm(false).GetHand()}) {
            if (!part || !part->IsVisible()) {
                continue;
            }
            b2Vec2 const from = part->GetPosition() - part->GetHalfSize();
            b2Vec2 const to = part->GetPosition() + part->GetHalfSize();
            ++parts;
            whole += from.x >= low.x && from.y >= low.y && to.x <= high.x && to.y <= high.y ? 1 : 0;
            gone += to.x <= low.x || to.y <= low.y || from.x >= high.x || from.y >= high.y ? 1 : 0;
        }
        if (whole != parts && gone != parts && cut++ == 0) {
            ADD_FAILURE() << "at " << scene->GetTime() << " s the view's edge (" << low.y << ".." << high.y
                          << ") cuts the boss at " << boss->GetOwnerActor()->GetPosition().y << ": " << whole
                          << " of his " << parts << " parts whole in view, " << gone << " out of it";
        }
    }
    ASSERT_TRUE(scene->IsPromptShown());

    // The letters are where drawing the caption changes the card.
    std::vector<std::uint8_t> const card = Draw(*level);
    std::filesystem::path const folder = std::filesystem::path(RUX_BINARY_DIR) / "test-images" / "ending-card";
    std::filesystem::create_directories(folder);
    TestSupport::WritePng((folder / (std::string(GetParam().name) + ".png")).string(), Width(), Height(), card);
    auto const at = [&](int x, int y) { return 4 * (static_cast<std::size_t>(y) * Width() + x); };
    // The night sky fills the whole screen: nothing is left undrawn.
    int undrawn = 0;
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            undrawn += card[at(x, y) + 3] == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(undrawn, 0) << "pixels of the card left undrawn";
    // The ground runs to both sides of the screen, where the night sky would
    // leave it a block floating in the dark.
    int const underGrass = static_cast<int>(
        camera->WorldToScreen(b2Vec2(0.0f, 100.0f), boss->GetOwnerActor()->GetLayer()).y);
    ASSERT_GE(underGrass, 0);
    for (int x : {0, Width() - 1}) {
        std::uint8_t const* pixel = &card[at(x, underGrass)];
        EXPECT_GT(std::max({pixel[0], pixel[1], pixel[2]}), 60) << "no ground at the side, column " << x;
    }
    caption->SetVisible(false);
    std::vector<std::uint8_t> const sky = Draw(*level);
    int left = Width(), right = -1, bottom = Height(), top = -1;
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            if (!std::equal(&card[at(x, y)], &card[at(x, y)] + 3, &sky[at(x, y)])) {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
        }
    }
    ASSERT_GE(right, 0) << "the caption draws nothing";
    EXPECT_GT(left, 0);
    EXPECT_LT(right, Width() - 1);
    // Behind the letters and a little around them, nothing as bright as a star.
    int const pad = Height() / 80;
    int bright = 0;
    for (int y = std::max(0, bottom - pad); y <= std::min(Height() - 1, top + pad); ++y) {
        for (int x = std::max(0, left - pad); x <= std::min(Width() - 1, right + pad); ++x) {
            bright += std::max({sky[at(x, y)], sky[at(x, y) + 1], sky[at(x, y) + 2]}) > 96 ? 1 : 0;
        }
    }
    EXPECT_EQ(bright, 0) << "pixels of moon or stars behind the caption at " << left << ".." << right << ", "
                         << bottom << ".." << top;
}

// The suite's shapes and a window whose view is taller than any of theirs
// (a 16:10 desktop drawn at twice the design size).
std::vector<SampleTests::Shape> CardShapes()
{
    std::vector<SampleTests::Shape> shapes(std::begin(SampleTests::Shapes), std::end(SampleTests::Shapes));
    shapes.push_back({"16_10", 1440, 900});
    return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, EndingCardTest, testing::ValuesIn(CardShapes()),
                         [](testing::TestParamInfo<SampleTests::Shape> const& info) {
                             return std::string(info.param.name);
                         });

} // namespace
