/*
 * Brings up an engine on the built bundle with a project over it, then loads levels and plays them
 * by a fixed script of steps and touches. The engine instance and the level seed are set through
 * static calls, so the constructor sets them and the destructor clears them again. A play turns a
 * file name into an id, the id into a loaded level, and the level into pixels read back from the
 * drawn frames.
 */
#include "SampleGameFixture.h"

#include "game/behaviours/GameBehaviours.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/ProjectFormat.h"

#include "support/GameEntryStubs.h"
#include "support/LevelFixture.h"

#include "engine/renderer/Renderer.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>

#include <cstdlib>

namespace SampleTests {

std::string BundleDir() { return std::string(RUX_BINARY_DIR) + "/bundle"; }

SampleGameFixture::SampleGameFixture(float width, float height, App::GLContextKind kind) : GLTest(kind)
{
    TestSupport::ResetGameEntries();
    ZEngine::Engine::SetInstance(&engine);
    engine.Init(false, "", BundleDir(), documents.Path().string(), width, height);
    project = std::make_unique<App::Project>(&mutex, App::ProjectFormat::ProjectFile);
    App::RegisterGameBehaviours(project->GetBehaviourRegistry());
    App::LevelTask::FixRandomSeed(1);
}

SampleGameFixture::~SampleGameFixture()
{
    App::LevelTask::ClearFixedRandomSeed();
    // Released by hand, because members are destroyed only after this body, when the engine has
    // already shut down.
    project.reset();
    engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
}

std::shared_ptr<App::LevelTask> SampleGameFixture::Load(std::uint64_t levelId)
{
    // An id missing from the table makes at() throw std::out_of_range.
    std::string const path = BundleDir() + App::ProjectFormat::LevelsFolder + project->GetLevelTable().at(levelId);
    return std::make_shared<App::LevelTask>(&mutex, project.get(), path);
}

std::uint64_t SampleGameFixture::LevelId(std::string const& file)
{
    for (auto const& [id, name] : project->GetLevelTable()) {
        if (name == file) {
            return id;
        }
    }
    // This records a failure without stopping the test, so the caller carries on with id 0.
    ADD_FAILURE() << "the sample has no level " << file;
    return 0;
}

Playthrough SampleGameFixture::PlayLevel(std::string const& file)
{
    constexpr float FrameTime = 1.0f / 60.0f;
    constexpr int Frames = 240;
    constexpr int KeepEvery = 40;
    Context().Resize(960, 640);
    ZRenderer::Renderer& renderer = *engine.GetRenderer();
    // Seeded again before loading, so that numbers drawn by an earlier play in the same test
    // cannot change this one.
    App::LevelTask::FixRandomSeed(1);
    std::srand(1);
    auto level = Load(LevelId(file));
    Playthrough run;
    renderer.ResetStats();
    for (int i = 0; i < Frames; ++i) {
        float const time = FrameTime * static_cast<float>(i + 1);
        // The same touch, id 1, goes from right of the middle (x = 480) to the left.
        if (i == 20) {
            engine.PointerPressed(1, 900.0f, 320.0f, time);
        } else if (i == 150) {
            engine.PointerMoved(1, 60.0f, 320.0f, time);
        } else if (i == 200) {
            engine.PointerReleased(1, 60.0f, 320.0f, time);
        }
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
        // Keeps six frames: 0, 40, 80, 120, 160 and 200.
        if (i % KeepEvery == 0) {
            glViewport(0, 0, 960, 640);
            glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            renderer.SetStatsEnabled(true);
            renderer.BeginFrame();
            level->OnRender(renderer);
            renderer.EndFrame();
            renderer.SetStatsEnabled(false);
            run.frames.push_back(Context().ReadPixels());
        }
    }
    run.pixels = renderer.GetStats().pixels;
    return run;
}

bool SampleGameFixture::IsRegistered(std::string const& name)
{
    App::LevelTask level(&mutex, project.get(), project->GetBehaviourRegistry());
    auto const data = TestSupport::MakeBehaviourData(AssetWriter::BehaviourRecord{1, name, {}});
    return project->GetBehaviourRegistry().Create(1, data, &level) != nullptr;
}

} // namespace SampleTests
