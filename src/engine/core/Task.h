#pragma once

namespace ZUtil {
class TimeStep;
}
namespace ZRenderer {
class Renderer;
}

namespace ZEngine {

// A unit of per-frame work run by the TaskManager. The manager tells a task
// each frame whether a task in front blocks it (it is paused) or hides it (it
// is not rendered); the task's hooks decide what that means for it.
class Task {
public:
    Task() = default;
    virtual ~Task() = default;
    Task(Task const&) = delete;
    Task& operator=(Task const&) = delete;

    void Start();
    void Stop();
    // Applies the blocked flag (calling OnPause/OnResume on its edges), then
    // runs OnUpdate; true blocks the tasks behind this one.
    bool Update(ZUtil::TimeStep const& ts);
    void Render(ZRenderer::Renderer& renderer);

    bool IsPaused() const { return m_Paused; }
    bool IsHidden() const { return m_Hidden; }
    void SetPaused(bool blocked) { m_Blocked = blocked; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }

    // True hides every task behind this one; asked right after its update.
    virtual bool IsOpaque() = 0;
    virtual void OnStart() = 0;
    virtual void OnStop() = 0;
    virtual void OnPause() = 0;
    virtual void OnResume(ZUtil::TimeStep const& ts) = 0;
    virtual bool OnUpdate(ZUtil::TimeStep const& ts) = 0;
    virtual void OnRender(ZRenderer::Renderer& renderer) = 0;

private:
    bool m_Paused = false;
    bool m_Blocked = false;
    bool m_Hidden = false;
};

} // namespace ZEngine
