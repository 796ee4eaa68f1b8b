// Culling and drawing a render layer of 10,000 nodes through a view that
// pans across the layer, headless on the software GL renderer. Reports the
// nodes handled (culled or drawn) and the nodes drawn per millisecond.
#include "engine/renderer/IRenderNodeDelegate.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "shell/headless/HeadlessGLContext.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NodeCount = 10000;
constexpr float WorldSize = 2000.0f;
constexpr float ViewWidth = 480.0f;
constexpr float ViewHeight = 320.0f;

// The node is given this object's address and m_Drawn refers to a counter held elsewhere, so a
// Quad must stay where it was built. Scene keeps each one behind a unique_ptr for that reason:
// growing its vector moves pointers, not quads.
class Quad : public ZRenderer::IRenderNodeDelegate {
public:
    Quad(ZRenderer::RenderLayer& layer, b2AABB const& bounds, bool draws, long& drawn)
        : m_Node(layer.CreateNode(bounds)), m_Draws(draws), m_Drawn(drawn)
    {
        m_Node->SetDelegate(this);
        b2AABB const& b = m_Node->GetBounds();
        // Corners run lower left, lower right, upper left, upper right, the order of a triangle
        // strip, as x and y pairs.
        m_Vertices = {b.lowerBound.x, b.lowerBound.y, b.upperBound.x, b.lowerBound.y,
                      b.lowerBound.x, b.upperBound.y, b.upperBound.x, b.upperBound.y};
    }

    void Render(ZRenderer::Renderer& renderer) override
    {
        // Counted before the m_Draws test, so the cull-only run still reports how many nodes got
        // through culling.
        ++m_Drawn;
        if (!m_Draws) {
            return;
        }
        ZRenderer::RenderState state(renderer);
        state.vertexArray = true;
        renderer.SetRenderState(state);
        // GL reads the vertices from this object's own memory when the draw is issued, so
        // m_Vertices must stay alive and unchanged until then. A stride of 0 means the pairs are
        // tightly packed.
        glVertexPointer(2, GL_FLOAT, 0, m_Vertices.data());
        renderer.DrawQuad();
    }

    ZRenderer::RenderNode& Node() { return *m_Node; }

private:
    std::shared_ptr<ZRenderer::RenderNode> m_Node;
    std::vector<GLfloat> m_Vertices;
    bool m_Draws;
    long& m_Drawn;
};

struct Scene {
    explicit Scene(bool draws) : context(480, 320)
    {
        // The fixed seed gives both benchmarks the same nodes and depths, so their difference
        // comes from drawing and not from the layout.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> position(0.0f, WorldSize);
        std::uniform_real_distribution<float> size(8.0f, 64.0f);
        std::uniform_int_distribution<int> depth(-50, 50);
        for (int i = 0; i < NodeCount; ++i) {
            float const x = position(random);
            float const y = position(random);
            b2AABB bounds;
            bounds.lowerBound.Set(x, y);
            bounds.upperBound.Set(x + size(random), y + size(random));
            quads.push_back(std::make_unique<Quad>(layer, bounds, draws, drawn));
            quads.back()->Node().SetDepth(depth(random));
        }
    }

    // The view for a frame: a slow diagonal pan with a sideways sway.
    static b2AABB View(long frame)
    {
        float const t = static_cast<float>(frame);
        // fmod wraps the corner so that the whole view stays inside the world: x stays below 2000
        // - 480 = 1520, and frame 600 gives 1800 - 1520 = 280. For y, the added 200 cancels the
        // lowest value of the sway, so the argument is not negative and fmod cannot return a
        // corner below zero.
        float const x = std::fmod(t * 3.0f, WorldSize - ViewWidth);
        float const y = std::fmod(t * 2.0f + 200.0f * std::sin(t * 0.01f) + 200.0f, WorldSize - ViewHeight);
        b2AABB view;
        view.lowerBound.Set(x, y);
        view.upperBound.Set(x + ViewWidth, y + ViewHeight);
        return view;
    }

    void Frame(long frame)
    {
        b2AABB const view = View(frame);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        renderer.Ortho(view.lowerBound.x, view.upperBound.x, view.lowerBound.y, view.upperBound.y, -100.0f, 100.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        layer.Render(view, renderer);
        // Waits until GL has finished the frame, so its drawing is paid for in this iteration and
        // not in a later one.
        glFinish();
    }

    // Order matters here: the context is made before the members that use GL and destroyed after
    // them, and the quads go before the layer that created their nodes.
    App::HeadlessGLContext context;
    ZRenderer::Renderer renderer;
    ZRenderer::RenderLayer layer;
    std::vector<std::unique_ptr<Quad>> quads;
    long drawn = 0;
};

// Rates over wall time: the software renderer draws on threads of its own.
void Report(benchmark::State& state, long frames, long drawn, double milliseconds)
{
    // One over the time, or 0 when no time was measured, which makes the rates 0 instead of
    // dividing by zero. For example, 100 frames in 50 ms give 100 * 10000 / 50 = 20,000 nodes per
    // millisecond.
    double const perMs = milliseconds > 0.0 ? 1.0 / milliseconds : 0.0;
    state.counters["nodes_per_ms"] = static_cast<double>(frames) * NodeCount * perMs;
    state.counters["drawn_per_ms"] = static_cast<double>(drawn) * perMs;
    state.counters["drawn_per_frame"] = static_cast<double>(drawn) / static_cast<double>(frames > 0 ? frames : 1);
}

void RunFrames(benchmark::State& state, bool draws)
{
    // Built before the clock starts, so making 10,000 nodes is left out of the rates. A new scene
    // for each call also starts drawn at 0 and the pan at frame 0.
    Scene scene(draws);
    long frame = 0;
    auto const start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Frame(frame++);
    }
    std::chrono::duration<double, std::milli> const elapsed = std::chrono::steady_clock::now() - start;
    Report(state, frame, scene.drawn, elapsed.count());
}

void BM_RenderLayerCullAndDraw(benchmark::State& state) { RunFrames(state, true); }
void BM_RenderLayerCullOnly(benchmark::State& state) { RunFrames(state, false); }

} // namespace

BENCHMARK(BM_RenderLayerCullAndDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RenderLayerCullOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_MAIN();
