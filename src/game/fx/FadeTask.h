#pragma once

#include "engine/core/ApplicationStateChangeListener.h"
#include "engine/core/Task.h"
#include "util/Colour.h"
#include "util/StateMachine.h"

#include <functional>
#include <memory>
#include <vector>

namespace App {

class Project;

// Covers the whole screen with one colour for level transitions: waits some
// frames in the start colour, blends linearly to the end colour over a time,
// holds the end colour some frames, then calls the caller back. It never
// blocks or hides the tasks behind it.
class FadeTask : public ZEngine::Task,
                 public ZUtil::StateMachine<FadeTask, 5>,
                 public ZEngine::ApplicationStateChangeListener,
                 public std::enable_shared_from_this<FadeTask> {
public:
    using Colour = ZUtil::Colour<float>;
    using DoneCallback = std::function<void()>;

    enum State { Idle = 0, Wait = 1, Fade = 2, Hold = 3, Done = 4 };

    // Needs the engine singleton: the task listens to it and covers its screen.
    explicit FadeTask(Project* owner);
    ~FadeTask() override;

    // Replaces any running fade (dropping its callback uncalled); the new fade
    // begins at the next update, also when the task manager has not started
    // the task yet.
    void Start(Colour const& from, Colour const& to, int waitFrames, int holdFrames, DoneCallback const& onDone,
               float duration);

    bool IsOpaque() override { return false; }
    void OnStart() override;
    void OnStop() override {}
    void OnPause() override {}
    void OnResume(ZUtil::TimeStep const&) override {}
    bool OnUpdate(ZUtil::TimeStep const& ts) override;
    void OnRender(ZRenderer::Renderer& renderer) override;

    void OnViewportChanged(ZEngine::ScreenRect& rect, float scale) override;

    Project* GetOwner() const { return m_Owner; }

private:
    void BindStates();
    // Wait and Hold: show a colour for a number of frames, then move on.
    void EnterCounted(Colour const& colour, int frames, State next);
    void CountFrame(int& frames, State next);
    void EnterFade();
    bool UpdateFade(ZUtil::TimeStep const& ts);
    void EnterDone();
    bool UpdateDone(ZUtil::TimeStep const& ts);
    void DrawFadeQuad(ZRenderer::Renderer& renderer, Colour const& colour);

    Project* m_Owner;
    Colour m_ColourFrom;
    Colour m_ColourTo;
    float m_Duration = 0.0f;
    int m_WaitFrames = 0;
    int m_HoldFrames = 0;
    DoneCallback m_OnDone;
    bool m_FadeAsked = false; // Start was called at least once
    Colour m_Colour;
    float m_Elapsed = 0.0f;
    std::vector<float> m_Quad;
};

} // namespace App
