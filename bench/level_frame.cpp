// Loads each level of the built sample game headless at 960x640 and plays 600
// frames, one fixed 1/60 s step each. Prints the load time, the median and
// 99th-percentile frame time split into update (objects and physics) and
// render (drawn and finished by the GL), the process CPU time per rendered
// frame (all threads: the GL's rasterising threads do most of the work) and
// of it the share of the thread that issues the GL calls, and per frame the
// draw calls and the pixels their quads cover over the window's area (the
// overdraw) and those of them blended, and the process's peak resident
// memory so far (VmHWM: levels run in turn, so each figure includes the ones
// before).
// On a shared machine the CPU times are the figures to
// compare; wall times move with the load.
// --level plays one level only; --frames-to writes every 60th frame of each
// level as DIR/LEVEL-NNN.png, so that two builds or switches can be compared
// pixel for pixel (those frames are not timed).
// --context draws with desktop OpenGL's compatibility profile (desktop, the
// kind windows and headless runs draw with, and the default) or OpenGL ES 1.1
// (es, taken where an EGL has no desktop OpenGL).
// --window draws in a window of the game's on DISPLAY instead (its context
// desktop unless --context es says otherwise) and swaps every frame to the
// display: the render figures then hold the swap, a window frame's whole
// cost. Run under mangohud, it measures the overlay's cost too.
//     bench_level_frame [--no-savings] [--level FILE] [--frames-to DIR] [--context es|desktop] [--window]
//                       [BUNDLE_DIR]
#include "engine/core/Engine.h"
#include "engine/renderer/Renderer.h"
#include "game/behaviours/GameBehaviours.h"
#include "game/level/LevelTask.h"
#include "game/level/Project.h"
#include "game/level/ProjectFormat.h"
#include "shell/headless/HeadlessGLContext.h"
#include "shell/files/PngWriter.h"
#include "shell/window/SDLGLView.h"
#include "shell/window/WindowVideo.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Frames = 600;
constexpr float FrameTime = 1.0f / 60.0f;
constexpr int Width = 960;
constexpr int Height = 640;
// Every n-th frame is counted instead of timed: counting reads GL state back.
constexpr int CountEvery = 10;
constexpr int PictureEvery = 60;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User and system time of every thread of the process (RUSAGE_SELF) or of
// the calling thread (RUSAGE_THREAD).
double CpuMilliseconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto const ms = [](timeval const& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ProcessCpuMilliseconds() { return CpuMilliseconds(RUSAGE_SELF); }

// The process's peak resident set in MB, from /proc/self/status; 0 if unknown.
double PeakResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0; // given in kB
        }
    }
    return 0.0;
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    auto const index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// A window of the game's view, Width x Height, on DISPLAY; its context is
// current on the calling thread.
class BenchWindow {
public:
    explicit BenchWindow(App::GLContextKind kind)
    {
        App::SDLGLView::SetContextAttributes(kind);
        m_Window = SDL_CreateWindow("Rux bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height,
                                    SDL_WINDOW_OPENGL);
        if (m_Window == nullptr) {
            throw std::runtime_error(std::string("no window: ") + SDL_GetError());
        }
        m_View = std::make_unique<App::SDLGLView>(m_Window);
        m_View->SetCurrent();
        m_View->BindFrameBuffer();
    }
    ~BenchWindow()
    {
        m_View->ReleaseCurrent();
        m_View.reset();
        SDL_DestroyWindow(m_Window);
    }
    BenchWindow(BenchWindow const&) = delete;
    BenchWindow& operator=(BenchWindow const&) = delete;

    App::SDLGLView& View() { return *m_View; }

private:
    App::WindowVideo m_Video;
    SDL_Window* m_Window = nullptr;
    std::unique_ptr<App::SDLGLView> m_View;
};

// Where the frames are drawn: a headless context or a window.
struct Target {
    std::optional<App::HeadlessGLContext> headless;
    std::optional<BenchWindow> window;

    // Shows the frame drawn (a window's swap, with the display's events
    // taken in), and waits for the GL to finish it.
    void Present()
    {
        if (window) {
            window->View().Present();
            SDL_PumpEvents();
        }
        glFinish();
    }
    std::vector<std::uint8_t> ReadPixels() { return window ? window->View().ReadPixels() : headless->ReadPixels(); }
};

} // namespace

int main(int argc, char** argv)
{
    bool savings = true;
    std::string onlyLevel;
    std::string picturesDir;
    std::string bundle = RUX_BUNDLE_DIR;
    std::optional<App::GLContextKind> kind;
    bool inWindow = false;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--no-savings") {
            savings = false;
        } else if (arg == "--window") {
            inWindow = true;
        } else if (arg == "--context" && i + 1 < argc && (std::string(argv[i + 1]) == "es" || std::string(argv[i + 1]) == "desktop")) {
            kind = std::string(argv[++i]) == "es" ? App::GLContextKind::OpenGLES1 : App::GLContextKind::DesktopCompatibility;
        } else if (arg == "--level" && i + 1 < argc) {
            onlyLevel = argv[++i];
        } else if (arg == "--frames-to" && i + 1 < argc) {
            picturesDir = argv[++i];
            std::filesystem::create_directories(picturesDir);
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "usage: %s [--no-savings] [--level FILE] [--frames-to DIR] [--context es|desktop] "
                         "[--window] [BUNDLE_DIR]\n",
                         argv[0]);
            return 2;
        } else {
            bundle = arg;
        }
    }
    // Progress starts empty each run, so that two runs show the same screens.
    auto const documents = std::filesystem::temp_directory_path() / "rux-bench-level-frame";
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);

    Target target;
    if (inWindow) {
        target.window.emplace(kind.value_or(App::GLContextKind::DesktopCompatibility));
    } else {
        target.headless.emplace(Width, Height, kind.value_or(App::GLContextKind::DesktopCompatibility));
        target.headless->MakeCurrent();
    }
    ZEngine::Engine engine;
    ZEngine::Engine::SetInstance(&engine);
    engine.Init(false, "", bundle, documents.string(), static_cast<float>(Width), static_cast<float>(Height));
    ZRenderer::Renderer& renderer = *engine.GetRenderer();
    renderer.SetSavingsEnabled(savings);
    std::recursive_mutex mutex;
    auto project = std::make_unique<App::Project>(&mutex, App::ProjectFormat::ProjectFile);
    App::RegisterGameBehaviours(project->GetBehaviourRegistry());
    App::LevelTask::FixRandomSeed(1);

    std::printf("savings %s; %s, %s\n", savings ? "on" : "off", reinterpret_cast<char const*>(glGetString(GL_VERSION)),
                inWindow ? "in a window, each frame swapped to the display" : "headless");
    std::printf("%-16s %9s %11s %11s %11s %11s %12s %9s %11s %9s %8s %8s\n", "level", "load ms", "update p50",
                "update p99", "render p50", "render p99", "cpu ms/frame", "gl thread", "draws/frame", "overdraw",
                "blended", "peak MB");
    // The floor under every level's figure: a frame that only clears.
    double emptyCpu = 0.0;
    for (int i = 0; i < Frames; ++i) {
        double const cpu0 = ProcessCpuMilliseconds();
        renderer.BeginFrame();
        renderer.EndFrame();
        target.Present();
        emptyCpu += ProcessCpuMilliseconds() - cpu0;
    }
    std::printf("%-16s %69.3f %50.1f\n", "(clear only)", emptyCpu / Frames, PeakResidentMegabytes());
    for (auto const& [id, file] : project->GetLevelTable()) {
        if (!onlyLevel.empty() && file != onlyLevel) {
            continue;
        }
        Clock::time_point const start = Clock::now();
        auto level = std::make_shared<App::LevelTask>(&mutex, project.get(),
                                                      bundle + App::ProjectFormat::LevelsFolder + file);
        double const load = Milliseconds(Clock::now() - start);
        std::vector<double> updates, renders;
        double cpu = 0.0;
        double glThreadCpu = 0.0;
        int timed = 0;
        renderer.ResetStats();
        for (int i = 0; i < Frames; ++i) {
            bool const counted = i % CountEvery == 0;
            renderer.SetStatsEnabled(counted);
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            Clock::time_point const t0 = Clock::now();
            level->OnUpdate(ts);
            engine.Update(ts);
            Clock::time_point const t1 = Clock::now();
            double const cpu0 = ProcessCpuMilliseconds();
            double const threadCpu0 = CpuMilliseconds(RUSAGE_THREAD);
            renderer.BeginFrame();
            level->OnRender(renderer);
            renderer.EndFrame();
            // Read before the swap, which leaves a window's back buffer undefined.
            bool const pictured = !picturesDir.empty() && i % PictureEvery == 0;
            if (pictured) {
                char name[32];
                std::snprintf(name, sizeof name, "-%03d.png", i);
                App::WritePng(picturesDir + "/" + file + name, Width, Height, target.ReadPixels());
            }
            target.Present();
            double const threadCpu1 = CpuMilliseconds(RUSAGE_THREAD);
            double const cpu1 = ProcessCpuMilliseconds();
            Clock::time_point const t2 = Clock::now();
            if (!counted && !pictured) {
                updates.push_back(Milliseconds(t1 - t0));
                renders.push_back(Milliseconds(t2 - t1));
                cpu += cpu1 - cpu0;
                glThreadCpu += threadCpu1 - threadCpu0;
                ++timed;
            }
        }
        renderer.SetStatsEnabled(false);
        ZRenderer::DrawStats const& stats = renderer.GetStats();
        double const countedFrames = (Frames + CountEvery - 1) / CountEvery;
        double const windowPixels = countedFrames * Width * Height;
        std::printf("%-16s %9.2f %11.3f %11.3f %11.3f %11.3f %12.3f %9.3f %11.1f %9.2f %8.2f %8.1f\n", file.c_str(),
                    load, Percentile(updates, 0.5), Percentile(updates, 0.99), Percentile(renders, 0.5),
                    Percentile(renders, 0.99), cpu / timed, glThreadCpu / timed,
                    static_cast<double>(stats.drawCalls) / countedFrames,
                    stats.pixels / windowPixels, stats.blendedPixels / windowPixels, PeakResidentMegabytes());
    }
    App::LevelTask::ClearFixedRandomSeed();
    project.reset();
    engine.Shutdown();
    ZEngine::Engine::SetInstance(nullptr);
    return 0;
}
