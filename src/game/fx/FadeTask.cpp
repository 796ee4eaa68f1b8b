/*
 * Paints a full-screen quad whose colour is driven by a state machine going from Wait through
 * Fade, Hold and Done to Idle. Start stores the settings and asks for Wait; the state handlers
 * then set m_Colour, and one shared draw handler paints it over m_Quad. Wait and Hold count
 * updates, while Fade measures time. Done calls the caller back, which may start the next fade at
 * once.
 */
#include "game/fx/FadeTask.h"

#include "engine/core/Engine.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>

namespace App {

namespace {

// Linear mix: from 1 to 0 at t = 0.25 gives 0.75.
float Blend(float from, float to, float t) { return t * to + (1.0f - t) * from; }

} // namespace

FadeTask::FadeTask(Project* owner) : StateMachine(-1), m_Owner(owner), m_Quad(8, 0.0f)
{
    BindStates();
    ZEngine::Engine* engine = ZEngine::Engine::GetInstance();
    ZEngine::ScreenRect rect = engine->GetScreenRect();
    // Called by hand so that m_Quad covers the screen before any viewport change is reported.
    OnViewportChanged(rect, engine->GetDisplayScale());
}

FadeTask::~FadeTask() = default;

void FadeTask::BindStates()
{
    // The handler reads m_Colour when it draws, not when it is bound, so one copy serves four
    // states. Idle has none and leaves the screen uncovered.
    auto draw = [this](ZRenderer::Renderer& renderer) { DrawFadeQuad(renderer, m_Colour); };
    SetStateHandlers(Idle, {}, {}, {}, {});
    SetStateHandlers(
        Wait, [this] { EnterCounted(m_ColourFrom, m_WaitFrames, Fade); },
        [this](ZUtil::TimeStep const&) {
            CountFrame(m_WaitFrames, Fade);
            return false;
        },
        draw, {});
    SetStateHandlers(Fade, [this] { EnterFade(); }, [this](ZUtil::TimeStep const& ts) { return UpdateFade(ts); },
                     draw, {});
    SetStateHandlers(
        Hold, [this] { EnterCounted(m_ColourTo, m_HoldFrames, Done); },
        [this](ZUtil::TimeStep const&) {
            CountFrame(m_HoldFrames, Done);
            return false;
        },
        draw, {});
    SetStateHandlers(Done, [this] { EnterDone(); }, [this](ZUtil::TimeStep const& ts) { return UpdateDone(ts); },
                     draw, {});
}

void FadeTask::Start(Colour const& from, Colour const& to, int waitFrames, int holdFrames, DoneCallback const& onDone,
                     float duration)
{
    m_ColourFrom = from;
    m_ColourTo = to;
    m_WaitFrames = waitFrames;
    m_HoldFrames = holdFrames;
    m_OnDone = onDone;
    m_Duration = duration;
    m_FadeAsked = true;
    SetNextState(Wait);
}

// A fade asked for before the manager started the task (the start level's
// fade-in, made in the same frame as the task) still runs; only a task that
// has none goes idle.
void FadeTask::OnStart()
{
    if (!m_FadeAsked) {
        SetNextState(Idle);
    }
}

bool FadeTask::OnUpdate(ZUtil::TimeStep const& ts) { return StateMachine::Update(ts); }

void FadeTask::OnRender(ZRenderer::Renderer& renderer) { StateMachine::Draw(renderer); }

void FadeTask::OnViewportChanged(ZEngine::ScreenRect& rect, float /*scale*/)
{
    // Four x, y pairs in zigzag order: both lower corners, then both upper ones, each from left to
    // right.
    m_Quad = {rect.left, rect.lower, rect.right, rect.lower, rect.left, rect.upper, rect.right, rect.upper};
}

void FadeTask::EnterCounted(Colour const& colour, int frames, State next)
{
    m_Colour = colour;
    // A count of 0 or less asks for the next state on entry, so no frames need to be counted.
    if (frames < 1) {
        SetNextState(next);
    }
}

void FadeTask::CountFrame(int& frames, State next)
{
    // Counts down the member itself, which is why Start sets it anew for each fade. A count of 3
    // moves on at the third update.
    if (--frames < 1) {
        SetNextState(next);
    }
}

void FadeTask::EnterFade()
{
    m_Colour = m_ColourFrom;
    m_Elapsed = 0.0f;
}

bool FadeTask::UpdateFade(ZUtil::TimeStep const& ts)
{
    // Time is added after the colour is set, so the first update shows the start colour. With a
    // duration of 1 and steps of 0.25, t runs 0, 0.25, 0.5, 0.75 and the fifth update leaves for
    // Hold. A duration of 0 leaves here before the division.
    if (m_Elapsed >= m_Duration) {
        SetNextState(Hold);
        m_Colour = m_ColourTo;
        return false;
    }
    float const t = m_Elapsed / m_Duration;
    if (t <= 0.0f) {
        m_Colour = m_ColourFrom;
    } else if (t >= 1.0f) {
        m_Colour = m_ColourTo;
    } else {
        m_Colour = Colour(Blend(m_ColourFrom.r, m_ColourTo.r, t), Blend(m_ColourFrom.g, m_ColourTo.g, t),
                          Blend(m_ColourFrom.b, m_ColourTo.b, t), Blend(m_ColourFrom.a, m_ColourTo.a, t));
    }
    m_Elapsed += ts.GetDelta();
    return false;
}

void FadeTask::EnterDone() { m_Colour = m_ColourTo; }

bool FadeTask::UpdateDone(ZUtil::TimeStep const&)
{
    // Idle is chosen before the callback, so a fade started from the callback
    // wins and the screen stays covered.
    SetNextState(Idle);
    if (m_OnDone) {
        DoneCallback const onDone = m_OnDone; // Start from inside replaces m_OnDone
        onDone();
    }
    return false;
}

void FadeTask::DrawFadeQuad(ZRenderer::Renderer& renderer, Colour const& colour)
{
    // A fully transparent colour would change nothing on screen, so the draw is skipped.
    if (colour.a <= 0.0f) {
        return;
    }
    ZRenderer::RenderState state(renderer);
    state.blend = true;
    state.vertexArray = true;
    renderer.SetRenderState(state);
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The stride of 8 bytes is one x, y pair of floats. GL reads the array during the draw, so
    // m_Quad must not change in between.
    glVertexPointer(2, GL_FLOAT, 8, m_Quad.data());
    renderer.DrawQuad();
}

} // namespace App
