#include "platform/MainThreadQueue.h"

namespace App {

void MainThreadQueue::Post(std::function<void()> call)
{
    std::lock_guard lock(m_Mutex);
    m_Calls.push_back(std::move(call));
}

std::size_t MainThreadQueue::RunPending()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_Mutex);
        calls.swap(m_Calls);
    }
    for (auto& call : calls) {
        call();
    }
    return calls.size();
}

} // namespace App
