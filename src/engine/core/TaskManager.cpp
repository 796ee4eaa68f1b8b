#include "engine/core/TaskManager.h"

#include "engine/core/Task.h"
#include "util/Exceptions.h"

#include <algorithm>

namespace ZEngine {

std::list<TaskManager::TaskPtr>::iterator TaskManager::Find(TaskPtr const& task)
{
    return std::find(m_Tasks.begin(), m_Tasks.end(), task);
}

void TaskManager::AddTask(TaskPtr const& task)
{
    if (!task || Find(task) != m_Tasks.end()) {
        throw ZUtil::ArgumentException();
    }
    m_Tasks.push_back(task);
    m_StartQueue.insert(task);
}

void TaskManager::RemoveTask(TaskPtr const& task)
{
    auto const position = Find(task);
    if (!task || position == m_Tasks.end()) {
        throw ZUtil::ArgumentException();
    }
    // A task added and removed before the safe point is never started.
    m_StartQueue.erase(task);
    m_StopQueue.insert(task);
    m_Tasks.erase(position);
}

void TaskManager::RunSafePoint()
{
    // Hooks may add and remove tasks, even the one running its hook, so each
    // entry is held by a copy and erased by value once its hook has returned.
    while (!m_StopQueue.empty() || !m_StartQueue.empty()) {
        while (!m_StopQueue.empty()) {
            TaskPtr const task = *m_StopQueue.begin();
            task->Stop();
            m_StopQueue.erase(task);
        }
        while (!m_StartQueue.empty()) {
            TaskPtr const task = *m_StartQueue.begin();
            task->Start();
            m_StartQueue.erase(task);
        }
    }
}

void TaskManager::Update(ZUtil::TimeStep const& ts)
{
    RunSafePoint();
    m_FrameTasks.assign(m_Tasks.begin(), m_Tasks.end());

    bool blocked = false;
    bool hidden = false;
    for (TaskPtr const& task : m_FrameTasks) {
        task->SetPaused(blocked);
        task->SetHidden(hidden);
        blocked = task->Update(ts) || blocked;
        hidden = task->IsOpaque() || hidden;
    }
}

void TaskManager::Render(ZRenderer::Renderer& renderer)
{
    for (auto task = m_FrameTasks.rbegin(); task != m_FrameTasks.rend(); ++task) {
        (*task)->Render(renderer);
    }
}

} // namespace ZEngine
