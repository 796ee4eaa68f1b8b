#include "game/level/LevelTask.h"

#include "game/level/LevelLayer.h"
#include "game/objects/Camera.h"
#include "game/physics/CollisionWorld.h"

#include "audio/ISoundManager.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/WindowTransform.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>

#include <algorithm>
#include <array>

namespace App {

namespace {

// Layers are cut in columns this wide, so that each column keeps what it
// alone shows; software rasterisers work the screen in tiles of this size.
constexpr int CoverStripWidth = 64;

// Locks the game mutex for a whole update or render, when the level has one.
std::unique_lock<std::recursive_mutex> LockGame(std::recursive_mutex* mutex)
{
    return mutex != nullptr ? std::unique_lock<std::recursive_mutex>(*mutex) : std::unique_lock<std::recursive_mutex>();
}

} // namespace

ZUtil::TimeStep LevelTask::MakeLevelStep(ZUtil::TimeStep const& frame, float speed)
{
    if (speed >= 1.0f) {
        return ZUtil::TimeStep(frame.GetStepCount() * 2, frame.GetRealDelta(), speed * 0.5f * frame.GetStepDelta());
    }
    return ZUtil::TimeStep(frame.GetStepCount(), frame.GetRealDelta(), speed * frame.GetStepDelta());
}

bool LevelTask::OnUpdate(ZUtil::TimeStep const& ts)
{
    auto const lock = LockGame(m_GameMutex);
    StepSoloLayer();
    ZUtil::TimeStep step = MakeLevelStep(ts, m_Speed);
    if (m_OneStep) {
        m_OneStep = false;
        step = ZUtil::TimeStep(1, step.GetRealDelta(), step.GetStepDelta());
    }
    if (!IsPaused()) {
        RunFrame(step);
    }
    return false;
}

void LevelTask::StepSoloLayer()
{
    ZEngine::Engine* engine = GetEngine();
    ZEngine::BufferedKeyboardInput* keyboard = engine != nullptr ? engine->GetBufferedKeyboardInput() : nullptr;
    if (keyboard != nullptr && keyboard->GetKeyState(SoloLayerKey).WasPressed()) {
        m_SoloLayer = (m_SoloLayer + 1) % (GetLayerCount() + 1);
    }
}

void LevelTask::RunFrame(ZUtil::TimeStep const& step)
{
    StartPendingObjects();
    int const operation = m_PendingOperation;
    m_PendingOperation = PendingNone;
    if (operation == PendingRestore) {
        m_RestorePending = false;
        RestoreSnapshot();
    } else if (operation == PendingSave) {
        TakeSnapshot();
        m_OneStep = true;
    }

    for (auto phase : {&IObject::EarlyUpdate, &IObject::PreUpdate, &IObject::Update}) {
        for (std::size_t i = 0; i < m_TickList.size(); ++i) {
            (*m_TickList[i].*phase)(step);
        }
    }
    if (!m_PhysicsPaused) {
        m_CollisionWorld->Step(step);
    }
    for (std::size_t i = 0; i < m_TickList.size(); ++i) {
        m_TickList[i]->LateUpdate(0.0f);
    }

    ZEngine::Engine* engine = GetEngine();
    if (m_ActiveCamera && engine != nullptr && engine->GetSoundManager() != nullptr) {
        engine->GetSoundManager()->SetListenerPosition(m_ActiveCamera->GetPosition());
    }
}

void LevelTask::OnRender(ZRenderer::Renderer& renderer)
{
    auto const lock = LockGame(m_GameMutex);
    if (!m_ActiveCamera) {
        return;
    }
    std::optional<ZRenderer::PixelBox> const levelBox = SetScissorBox();
    // What later layers cover opaquely is cut from the earlier ones: each is
    // drawn once in each box left to be seen, and not at all when none is.
    bool const cut = renderer.AreSavingsEnabled() && levelBox;
    ZRenderer::PixelBox screen;
    if (cut) {
        std::array<int, 4> const viewport = ZRenderer::WindowTransform::Current().GetViewport();
        screen = ZRenderer::PixelBox{viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
        FindUncoveredBoxes(renderer, screen, *levelBox);
        // The layers leave no pixel of the view to the frame's clear colour.
        if (m_OpaqueCover.Uncovered(screen).IsEmpty()) {
            renderer.SkipColourClear();
        }
    }
    for (int k = 1; k <= GetLayerCount(); ++k) {
        if (!IsLayerDrawn(k)) {
            continue;
        }
        std::shared_ptr<LevelLayer> const& layer = m_Layers[static_cast<std::size_t>(k - 1)];
        // Cut or whole, a layer is drawn under its boxes, where solid draws
        // go unblended.
        std::vector<ZRenderer::PixelBox> const* boxes = cut ? &m_LayerBoxes[static_cast<std::size_t>(k - 1)] : nullptr;
        if (boxes == nullptr) {
            renderer.SetScissorEnabled(layer->IsClipped());
            RenderLayer(renderer, layer);
            continue;
        }
        renderer.SetScissorEnabled(true);
        RenderLayer(renderer, layer, boxes);
        glScissor(levelBox->x0, levelBox->y0, levelBox->x1 - levelBox->x0, levelBox->y1 - levelBox->y0);
    }
    renderer.SetScissorEnabled(false);
}

void LevelTask::RenderLayer(ZRenderer::Renderer& renderer, std::shared_ptr<LevelLayer> const& layer,
                            std::vector<ZRenderer::PixelBox> const* boxes) const
{
    b2AABB const view = m_ActiveCamera->GetViewAABB(layer);
    m_ActiveCamera->BeginRender(renderer, layer);
    if (boxes != nullptr) {
        layer->GetRenderLayer()->Render(view, renderer, *boxes);
    } else {
        layer->GetRenderLayer()->Render(view, renderer);
    }
    m_ActiveCamera->EndRender(renderer);
}

bool LevelTask::IsLayerDrawn(int k) const
{
    return (m_SoloLayer == 0 || m_SoloLayer == k) && m_Layers[static_cast<std::size_t>(k - 1)]->IsVisible();
}

void LevelTask::FindUncoveredBoxes(ZRenderer::Renderer& renderer, ZRenderer::PixelBox const& screen,
                                   ZRenderer::PixelBox const& levelBox)
{
    m_LayerBoxes.resize(static_cast<std::size_t>(GetLayerCount()));
    m_OpaqueCover.Clear();
    for (int k = GetLayerCount(); k >= 1; --k) {
        std::vector<ZRenderer::PixelBox>& boxes = m_LayerBoxes[static_cast<std::size_t>(k - 1)];
        boxes.clear();
        if (!IsLayerDrawn(k)) {
            continue;
        }
        std::shared_ptr<LevelLayer> const& layer = m_Layers[static_cast<std::size_t>(k - 1)];
        ZRenderer::PixelBox const whole = layer->IsClipped() ? levelBox.Intersect(screen) : screen;
        m_OpaqueCover.UncoveredStrips(whole, CoverStripWidth, boxes);
        if (boxes.empty()) {
            continue;
        }
        // Each box is cut to what the layer's draws may change in it. What
        // the layer fills where a later layer covers it too is never seen
        // either, so its whole box counts as cover.
        m_ActiveCamera->BeginRender(renderer, layer);
        m_Ink.BeginDraws(whole);
        m_OpaqueCover.BeginDraws(whole);
        layer->GetRenderLayer()->AddInkAndCover(m_ActiveCamera->GetViewAABB(layer), m_Ink, m_OpaqueCover);
        m_ActiveCamera->EndRender(renderer);
        m_Ink.CutToInk(CoverStripWidth, boxes);
    }
}

// The level's rectangle on screen, cut to the screen on every side, so that
// a clipped layer never draws past the level's edges.
std::optional<ZRenderer::PixelBox> LevelTask::SetScissorBox() const
{
    ZEngine::Engine* engine = GetEngine();
    if (engine == nullptr) {
        return std::nullopt;
    }
    ZEngine::ScreenRect const screen = engine->GetScreenRect();
    b2Vec2 const p0 = m_ActiveCamera->WorldToScreen(b2Vec2(0.0f, 0.0f), nullptr);
    b2Vec2 const p1 = m_ActiveCamera->WorldToScreen(m_Size, nullptr);
    if (!p0.IsValid() || !p1.IsValid()) {
        return std::nullopt;
    }
    float const left = std::clamp(p0.x, screen.left, screen.right);
    float const lower = std::clamp(p0.y, screen.lower, screen.upper);
    float const right = std::clamp(p1.x, screen.left, screen.right);
    float const upper = std::clamp(p1.y, screen.lower, screen.upper);
    auto const x = static_cast<GLint>(left);
    auto const y = static_cast<GLint>(lower);
    auto const width = static_cast<GLsizei>(std::max(0.0f, right - left));
    auto const height = static_cast<GLsizei>(std::max(0.0f, upper - lower));
    glScissor(x, y, width, height);
    return ZRenderer::PixelBox{x, y, x + width, y + height};
}

} // namespace App
