/*
 * Takes an engine through its life, from Init over frames and Shutdown to destruction, and checks
 * the order in which its parts are told. Stubs of the game's entry functions, listeners and tasks
 * write into one shared log, so a test can compare their order across all three. Listeners join
 * the published engine when they are constructed, so an engine has to be published first. Within a
 * frame, Update runs the tasks and then rolls the inputs, and Render clears and lets the tasks
 * draw. Drawing is checked by reading back pixels.
 */
#include "engine/core/AccelerometerFilter.h"
#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/core/BufferedInput.h"
#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/core/TaskManager.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "util/Exceptions.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using TestSupport::GameEntries;
using TestSupport::Pixel;

namespace {

// The stubs' own call log: writing here puts listener and task events in line with the calls into
// the game.
std::vector<std::string>& Events() { return GameEntries().calls; }

class RecordingListener : public ZEngine::ApplicationStateChangeListener {
public:
    explicit RecordingListener(std::string name) : m_Name(std::move(name)) {}

    void OnEngineInitialised() override { Events().push_back(m_Name + " initialised"); }
    void OnActivated() override { Events().push_back(m_Name + " activated"); }
    void OnDeactivated() override { Events().push_back(m_Name + " deactivated"); }
    void OnViewportChanged(ZEngine::ScreenRect& rect, float scale) override
    {
        // Sizes and scale are cut to whole numbers for the log, so a scale of 1.5 would read as 1.
        Events().push_back(m_Name + " viewport " + std::to_string(static_cast<int>(rect.right)) + "x" +
                           std::to_string(static_cast<int>(rect.upper)) + " scale " +
                           std::to_string(static_cast<int>(scale)));
    }
    void OnShutdown() override
    {
        Events().push_back(m_Name + " shutdown");
        if (onShutdown) {
            onShutdown();
        }
    }

    std::function<void()> onShutdown;

private:
    std::string m_Name;
};

// Draws a filled rectangle in screen pixels and logs its hooks.
class QuadTask : public ZEngine::Task {
public:
    bool IsOpaque() override { return false; }
    void OnStart() override { Events().push_back("task start"); }
    void OnStop() override {}
    void OnPause() override {}
    void OnResume(ZUtil::TimeStep const&) override {}
    bool OnUpdate(ZUtil::TimeStep const&) override
    {
        Events().push_back("task update");
        return false;
    }
    void OnRender(ZRenderer::Renderer& renderer) override
    {
        Events().push_back("task render");
        TestSupport::DrawSolidQuad(renderer, TestSupport::Box(8, 4, 24, 12), Pixel(255, 0, 0, 255));
    }
};

class EngineTest : public TestSupport::GLTest {
protected:
    EngineTest()
    {
        TestSupport::ResetGameEntries();
        // Members are initialised before this body runs, so the engine exists by now. Publishing
        // it here lets a test construct listeners before Init.
        ZEngine::Engine::SetInstance(engine.get());
    }
    ~EngineTest() override
    {
        ZEngine::Engine::SetInstance(nullptr);
        // The hooks capture this test's locals; none may outlive it.
        TestSupport::ResetGameEntries();
    }

    void Init(float width = 64.0f, float height = 48.0f)
    {
        engine->Init(true, "pc", "/res", "/docs", width, height);
    }

    std::unique_ptr<ZEngine::Engine> engine = std::make_unique<ZEngine::Engine>();
};

struct ScaleCase {
    float width;
    float height;
    float scale;
};

TEST(EngineDisplayScale, FollowsTheScreenHeightAndAlwaysShowsTheDesignScreen)
{
    // Worked cases: 854 x 480 takes the smaller of 854 / 480 = 1.78 and 480 / 320 = 1.5. At 800 x
    // 600 the width limits the scale to 800 / 480 = 1.67. At 1024 x 768 it stays at 2 although
    // 2.13 would fit, so 512 x 384 design units are in view.
    ScaleCase const cases[] = {
        {480, 320, 1.0f},   {960, 640, 2.0f},    {1136, 640, 2.0f},     {1024, 768, 2.0f},
        {1334, 750, 2.0f},  {2208, 1242, 3.0f},  {2048, 1536, 4.0f},    {2224, 1668, 4.34375f},
        {2732, 2048, 16.0f / 3.0f}, {2732, 2047.5f, 16.0f / 3.0f}, {568, 300, 0.9375f}, {400, 300, 400.0f / 480.0f},
        // Below 600 pixels the design screen fills the window's height or width.
        {1200, 500, 500.0f / 320.0f}, {640, 480, 640.0f / 480.0f}, {854, 480, 1.5f}, {700, 525, 700.0f / 480.0f},
        // Never less than the whole 480 x 320 design screen: the 4:3 desktop
        // modes show it all, with room above and below.
        {800, 600, 800.0f / 480.0f}, {1280, 960, 1280.0f / 480.0f}, {2560, 1080, 3.0f}, {700, 700, 700.0f / 480.0f},
    };
    TestSupport::ResetGameEntries();
    App::HeadlessGLContext context(4, 4); // Init makes the renderer
    for (ScaleCase const& c : cases) {
        ZEngine::Engine engine;
        ZEngine::Engine::SetInstance(&engine);
        engine.Init(false, "", "", "", c.width, c.height);
        EXPECT_FLOAT_EQ(engine.GetDisplayScale(), c.scale) << c.width << " x " << c.height;
        engine.Shutdown();
    }
    ZEngine::Engine::SetInstance(nullptr);
}

TEST_F(EngineTest, InitStoresItsArgumentsCreatesTheServicesThenStartsTheGameThenTellsListeners)
{
    RecordingListener early("early");
    std::unique_ptr<RecordingListener> duringStart;
    // The hook runs inside the game's start, so it sees the services as the game first finds them.
    // The listener it makes joins before the engine goes round its listeners, and so still hears
    // of this Init.
    GameEntries().onInitialise = [&] {
        EXPECT_NE(engine->GetSoundManager(), nullptr);
        EXPECT_NE(engine->GetMusicManager(), nullptr);
        EXPECT_NE(engine->GetTaskManager(), nullptr);
        EXPECT_NE(engine->GetAccelerometerFilter(), nullptr);
        EXPECT_NE(engine->GetBufferedInput(), nullptr);
        EXPECT_NE(engine->GetBufferedKeyboardInput(), nullptr);
        EXPECT_NE(engine->GetBufferedJoystickInput(), nullptr);
        duringStart = std::make_unique<RecordingListener>("during-start");
    };
    Init(64, 48);

    // The order among listeners is left open; that the game starts before any of them is checked
    // by the line after.
    EXPECT_THAT(Events(), testing::UnorderedElementsAre("Initialise", "early initialised", "during-start initialised"));
    EXPECT_EQ(Events().front(), "Initialise");
    EXPECT_TRUE(engine->IsHighResolution());
    EXPECT_FALSE(engine->IsDesktop());
    EXPECT_EQ(engine->GetResourcePath(), "/res");
    EXPECT_EQ(engine->GetDocumentsPath(), "/docs");
    auto const rect = engine->GetScreenRect();
    EXPECT_EQ(rect.left, 0.0f);
    EXPECT_EQ(rect.right, 64.0f);
    EXPECT_EQ(rect.lower, 0.0f);
    EXPECT_EQ(rect.upper, 48.0f);

    // Joining after Init is too late for that event: it is not delivered afterwards, but later
    // ones are.
    RecordingListener late("late");
    engine->NotifyActivated();
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "late initialised"), 0);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "late activated"), 1);
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "during-start initialised"), 1);
}

TEST_F(EngineTest, ListenerNeedsAPublishedEngineAndLeavesSilentlyAfterIt)
{
    ZEngine::Engine::SetInstance(nullptr);
    EXPECT_THROW(RecordingListener("orphan"), ZUtil::InvalidOperationException);

    ZEngine::Engine::SetInstance(engine.get());
    auto survivor = std::make_unique<RecordingListener>("survivor");
    engine.reset();
    // Destroying the published engine also unpublishes it. The listener outlives it here, and its
    // destructor must cope with having no engine to leave.
    EXPECT_EQ(ZEngine::Engine::GetInstance(), nullptr);
    survivor.reset();
}

TEST_F(EngineTest, ActivationReachesEveryListenerOnce)
{
    RecordingListener a("a");
    RecordingListener b("b");
    Init();
    Events().clear();
    engine->NotifyDeactivated();
    engine->NotifyActivated();
    EXPECT_THAT(Events(), testing::UnorderedElementsAre("a deactivated", "b deactivated", "a activated", "b activated"));
    // Both listeners hear of the deactivation before either hears of the activation; which comes
    // first within a pair is left open.
    EXPECT_THAT(std::vector<std::string>(Events().begin(), Events().begin() + 2),
                testing::UnorderedElementsAre("a deactivated", "b deactivated"));
}

TEST_F(EngineTest, ANewScreenSizeReachesEveryListenerWithItsScaleOnceAndZeroSizesAreIgnored)
{
    RecordingListener a("a");
    Init(480, 320);
    Events().clear();
    // Given in portrait, the size is turned to landscape: 640 x 960 becomes 960 x 640, with a
    // scale of 2.
    engine->ChangeScreenSize(640, 960);
    EXPECT_THAT(Events(), testing::ElementsAre("a viewport 960x640 scale 2"));
    EXPECT_EQ(engine->GetScreenRect().right, 960.0f);
    Events().clear();
    // This is the size already in place after turning, so nobody is told. A size with a zero width
    // is dropped whole, and the height of 640 stays.
    engine->ChangeScreenSize(960, 640);
    engine->ChangeScreenSize(0, 640);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(engine->GetScreenRect().upper, 640.0f);
}

TEST_F(EngineTest, ShutdownTellsListenersThenStopsTheGameThenDropsTheServices)
{
    auto a = std::make_unique<RecordingListener>("a");
    auto b = std::make_unique<RecordingListener>("b");
    // Whichever hears shutdown first deletes the other, as the game's objects
    // do; the deleted one must not be told.
    a->onShutdown = [&] { b.reset(); };
    b->onShutdown = [&] { a.reset(); };
    Init();
    // The game's own shutdown may still use the services; they go after it returns.
    GameEntries().onShutdown = [&] { EXPECT_NE(engine->GetTaskManager(), nullptr); };
    Events().clear();
    engine->Shutdown();

    // One listener event and then the game's: which listener was first is open, but the one
    // deleted by the other must not appear.
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_THAT(Events()[1], "Shutdown");
    EXPECT_EQ(engine->GetTaskManager(), nullptr);
    EXPECT_EQ(engine->GetAccelerometerFilter(), nullptr);
    EXPECT_EQ(engine->GetRenderer(), nullptr);
    EXPECT_EQ(engine->GetMusicManager(), nullptr);
    EXPECT_EQ(engine->GetSoundManager(), nullptr);
    EXPECT_EQ(engine->GetBufferedInput(), nullptr);
    EXPECT_EQ(engine->GetBufferedKeyboardInput(), nullptr);
    EXPECT_EQ(engine->GetBufferedJoystickInput(), nullptr);
}

// Sees what the buffered pointer reader shows during the task update.
class PointerWatchingTask : public QuadTask {
public:
    explicit PointerWatchingTask(ZEngine::Engine& engine) : m_Engine(engine) {}
    bool OnUpdate(ZUtil::TimeStep const&) override
    {
        sawPress = m_Engine.GetBufferedInput()->GetPointer(0).WasPressed();
        return false;
    }
    bool sawPress = false;

private:
    ZEngine::Engine& m_Engine;
};

TEST_F(EngineTest, TouchesReachThePointerInputWithYUpwardAndRollAfterTheTasks)
{
    Init(64, 48);
    auto task = std::make_shared<PointerWatchingTask>(*engine);
    engine->GetTaskManager()->AddTask(task);

    // The shell's id 77 appears as pointer 0. Its y counts down from the top: 0 becomes 48 - 0 =
    // 48 and, further on, 40 becomes 48 - 40 = 8.
    engine->PointerPressed(77, 10.0f, 0.0f, 0.5f);
    engine->Update(ZUtil::TimeStep(1, 0.016f, 0.016f));
    auto const& pointer = engine->GetBufferedInput()->GetPointer(0);
    EXPECT_TRUE(task->sawPress) << "the inputs rolled before the tasks ran";
    EXPECT_TRUE(pointer.IsDown());
    // The press is seen by the tasks of one update; the roll after them clears it while the
    // pointer stays down.
    EXPECT_FALSE(pointer.WasPressed());
    EXPECT_EQ(pointer.GetPosition().x, 10.0f);
    EXPECT_EQ(pointer.GetPosition().y, 48.0f);

    engine->PointerMoved(77, 12.0f, 40.0f, 0.6f);
    engine->Update(ZUtil::TimeStep(1, 0.016f, 0.016f));
    EXPECT_EQ(pointer.GetPosition().y, 8.0f);
    engine->CancelAllPointers();
    engine->Update(ZUtil::TimeStep(1, 0.016f, 0.016f));
    EXPECT_FALSE(pointer.IsDown());
}

TEST_F(EngineTest, FrameUpdatesTasksThenRendersThemOverATransparentClearInScreenPixels)
{
    Init(64, 48);
    auto task = std::make_shared<QuadTask>();
    engine->GetTaskManager()->AddTask(task);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT); // the frame's own clear must undo this
    Events().clear();

    engine->Update(ZUtil::TimeStep(1, 0.016f, 0.016f));
    engine->Render();

    EXPECT_THAT(Events(), ElementsAre("task start", "task update", "task render"));
    // The quad covers x 8..24, y 4..12 of a 64 x 48 viewport.
    EXPECT_EQ(PixelAt(10, 5), Pixel(255, 0, 0, 255));
    // Pixel 23, 11 is the last inside the quad, since 24 and 12 are its outer edges. The two
    // pixels below lie outside and keep the clear's zero alpha.
    EXPECT_EQ(PixelAt(23, 11), Pixel(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(7, 5), Pixel(0, 0, 0, 0));
    EXPECT_EQ(PixelAt(10, 13), Pixel(0, 0, 0, 0));
}

// Covers its whole screen opaquely and so, as a level does, leaves out the
// renderer's clear.
class CoveringTask : public QuadTask {
public:
    void OnRender(ZRenderer::Renderer& renderer) override
    {
        // With the colour clear left out, the old white in the bars stays unless the engine paints
        // them itself.
        renderer.SkipColourClear();
        TestSupport::DrawSolidQuad(renderer, TestSupport::Box(0, 0, 64, 32), Pixel(0, 0, 255, 255));
    }
};

TEST_F(EngineTest, AScreenLetterboxedAtAnOriginIsDrawnThereBetweenBlackBars)
{
    // A 64 x 32 screen across the middle of the 64 x 64 framebuffer.
    Init(64, 32);
    // The screen is 32 high in a framebuffer of 64, so (64 - 32) / 2 = 16 rows remain below and
    // above: it takes rows 16 to 47.
    engine->SetViewportOrigin(0, 16);
    engine->GetTaskManager()->AddTask(std::make_shared<CoveringTask>());
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT); // what the bars held before: stripes of old frames
    engine->Update(ZUtil::TimeStep(1, 0.016f, 0.016f));
    engine->Render();

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_THAT(viewport, ElementsAre(0, 16, 64, 32));
    for (int const y : {16, 47}) {
        EXPECT_EQ(PixelAt(0, y), Pixel(0, 0, 255, 255)) << "screen row " << y;
    }
    for (int const y : {0, 15, 48, 63}) {
        // The bars are opaque, with alpha 255, unlike the transparent clear of an ordinary frame.
        EXPECT_EQ(PixelAt(0, y), Pixel(0, 0, 0, 255)) << "bar row " << y;
    }
}

TEST_F(EngineTest, ShellEventsReachTheGameEntryFunctions)
{
    Init();
    Events().clear();
    engine->OpenLaunchURL("rux://level/3");
    engine->OnMovieComplete();
    engine->OnPromptNo();
    engine->OnPromptYes();
    engine->MergeCloudData({{"k1", "v1"}, {"k2", "v2"}});
    engine->AddAccelerationSample({0.5f, -1.0f, 0.25f});

    // The stub logs just the number of cloud pairs, so their content is checked apart. The
    // acceleration sample reaches the filter and no game function, which is why it adds no entry.
    EXPECT_THAT(Events(), ElementsAre("HandleOpenUrl:rux://level/3", "OnMovieComplete", "OnPromptNo", "OnPromptYes",
                                      "OnICloudDataReceived:2"));
    EXPECT_EQ(GameEntries().cloudPairs[1].second, "v2");
    EXPECT_EQ(engine->GetAccelerometerFilter()->GetLatest().y, -1.0f);
}

TEST_F(EngineTest, FrameBeforeInitIsRefused)
{
    // The services these calls need do not exist before Init. Each call must say so with an
    // exception rather than reach through a null pointer.
    EXPECT_THROW(engine->Update(ZUtil::TimeStep()), ZUtil::InvalidOperationException);
    EXPECT_THROW(engine->Render(), ZUtil::InvalidOperationException);
    EXPECT_THROW(engine->AddAccelerationSample({}), ZUtil::InvalidOperationException);
    EXPECT_THROW(engine->PointerPressed(1, 0.0f, 0.0f, 0.0f), ZUtil::InvalidOperationException);
}

} // namespace
