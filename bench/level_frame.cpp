// Loads each level of the built sample game headless and plays 600 frames,
// one fixed 1/60 s step each. Prints the load time and the median and
// 99th-percentile frame time, split into update (objects and physics) and
// render (drawn and finished by the GL).
//     bench_level_frame [BUNDLE_DIR]
#include "engine/core/Engine.h"
#include "engine/util/TimeStep.h"
#include "game/level/BehaviourRegistry.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "shell/HeadlessGLContext.h"

#include <GLES/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Frames = 600;
constexpr float FrameTime = 1.0f / 60.0f;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto const index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    std::string const bundle = argc > 1 ? argv[1] : RUX_BUNDLE_DIR;
    auto const documents = std::filesystem::temp_directory_path() / "rux-bench-level-frame";
    std::filesystem::create_directories(documents);

    App::HeadlessGLContext context(960, 640);
    context.MakeCurrent();
    ZEngine::Engine engine;
    ZEngine::Engine::SetInstance(&engine);
    engine.Init(false, "", bundle, documents.string(), 960.0f, 640.0f);
    std::recursive_mutex mutex;
    auto project = std::make_unique<App::Project>(&mutex, App::ProjectFormat::ProjectFile);
    App::RegisterGameBehaviours(project->GetBehaviourRegistry());
    App::LevelTask::FixRandomSeed(1);

    std::printf("%-16s %9s %12s %12s %12s %12s\n", "level", "load ms", "update p50", "update p99", "render p50",
                "render p99");
    for (auto const& [id, file] : project->GetLevelTable()) {
        Clock::time_point const start = Clock::now();
        auto level = std::make_shared<App::LevelTask>(&mutex, project.get(),
                                                      bundle + App::ProjectFormat::LevelsFolder + file);
        double const load = Milliseconds(Clock::now() - start);
        std::vector<double> updates, renders;
        for (int i = 0; i < Frames; ++i) {
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            Clock::time_point const t0 = Clock::now();
            level->OnUpdate(ts);
            engine.Update(ts);
            Clock::time_point const t1 = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT);
            level->OnRender(*engine.GetRenderer());
            glFinish();
            Clock::time_point const t2 = Clock::now();
            updates.push_back(Milliseconds(t1 - t0));
            renders.push_back(Milliseconds(t2 - t1));
        }
        std::printf("%-16s %9.2f %12.3f %12.3f %12.3f %12.3f\n", file.c_str(), load, Percentile(updates, 0.5),
                    Percentile(updates, 0.99), Percentile(renders, 0.5), Percentile(renders, 0.99));
    }
    App::LevelTask::ClearFixedRandomSeed();
    project.reset();
    engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
    return 0;
}
