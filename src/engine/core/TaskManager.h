#pragma once

#include <list>
#include <memory>
#include <set>
#include <vector>

namespace ZUtil {
class TimeStep;
}
namespace ZRenderer {
class Renderer;
}

namespace ZEngine {

class Task;

// Keeps the frame's tasks in one ordered list. The first task added is the
// front-most: updated first, drawn last. Adds and removes take effect at the
// safe point at the start of the next Update.
class TaskManager {
public:
    using TaskPtr = std::shared_ptr<Task>;

    TaskManager() = default;
    TaskManager(TaskManager const&) = delete;
    TaskManager& operator=(TaskManager const&) = delete;

    // Throws ZUtil::ArgumentException when the task is already registered.
    void AddTask(TaskPtr const& task);
    // Throws ZUtil::ArgumentException when the task is not registered.
    void RemoveTask(TaskPtr const& task);

    void Update(ZUtil::TimeStep const& ts);
    void Render(ZRenderer::Renderer& renderer);

private:
    using TaskQueue = std::set<TaskPtr, std::owner_less<TaskPtr>>;

    std::list<TaskPtr>::iterator Find(TaskPtr const& task);
    void RunSafePoint();

    std::list<TaskPtr> m_Tasks;
    std::vector<TaskPtr> m_FrameTasks;
    TaskQueue m_StartQueue;
    TaskQueue m_StopQueue;
};

} // namespace ZEngine
