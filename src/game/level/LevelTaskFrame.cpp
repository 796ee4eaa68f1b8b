#include "game/level/LevelTask.h"

#include "game/level/LevelLayer.h"
#include "game/objects/Camera.h"
#include "game/physics/CollisionWorld.h"

#include "audio/ISoundManager.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/Engine.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/Renderer.h"
#include "engine/util/TimeStep.h"

#include <GLES/gl.h>

#include <algorithm>

namespace App {

namespace {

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
    SetScissorBox();
    for (int k = 1; k <= GetLayerCount(); ++k) {
        std::shared_ptr<LevelLayer> const& layer = m_Layers[static_cast<std::size_t>(k - 1)];
        if ((m_SoloLayer != 0 && m_SoloLayer != k) || !layer->IsVisible()) {
            continue;
        }
        renderer.SetScissorEnabled(layer->IsClipped());
        b2AABB const view = m_ActiveCamera->GetViewAABB(layer);
        m_ActiveCamera->BeginRender(renderer, layer);
        layer->GetRenderLayer()->Render(view, renderer);
        m_ActiveCamera->EndRender(renderer);
    }
    renderer.SetScissorEnabled(false);
}

// The level's rectangle on screen, cut to the screen on every side, so that
// a clipped layer never draws past the level's edges.
void LevelTask::SetScissorBox() const
{
    ZEngine::Engine* engine = GetEngine();
    if (engine == nullptr) {
        return;
    }
    ZEngine::ScreenRect const screen = engine->GetScreenRect();
    b2Vec2 const p0 = m_ActiveCamera->WorldToScreen(b2Vec2(0.0f, 0.0f), nullptr);
    b2Vec2 const p1 = m_ActiveCamera->WorldToScreen(m_Size, nullptr);
    if (!p0.IsValid() || !p1.IsValid()) {
        return;
    }
    float const left = std::clamp(p0.x, screen.left, screen.right);
    float const lower = std::clamp(p0.y, screen.lower, screen.upper);
    float const right = std::clamp(p1.x, screen.left, screen.right);
    float const upper = std::clamp(p1.y, screen.lower, screen.upper);
    glScissor(static_cast<GLint>(left), static_cast<GLint>(lower), static_cast<GLsizei>(std::max(0.0f, right - left)),
              static_cast<GLsizei>(std::max(0.0f, upper - lower)));
}

} // namespace App
