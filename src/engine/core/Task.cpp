/*
 * Runs a task's hooks, turning changes of its blocked flag into single pause or resume calls.
 */
#include "engine/core/Task.h"

namespace ZEngine {

void Task::Start()
{
    m_Paused = false;
    m_Blocked = false;
    m_Hidden = false;
    OnStart();
}

void Task::Stop() { OnStop(); }

bool Task::Update(ZUtil::TimeStep const& ts)
{
    if (m_Paused && !m_Blocked) {
        OnResume(ts);
    } else if (!m_Paused && m_Blocked) {
        OnPause();
    }
    // Set after the hooks, so inside them IsPaused still gives the previous state.
    m_Paused = m_Blocked;
    return OnUpdate(ts);
}

void Task::Render(ZRenderer::Renderer& renderer)
{
    if (!m_Hidden) {
        OnRender(renderer);
    }
}

} // namespace ZEngine
