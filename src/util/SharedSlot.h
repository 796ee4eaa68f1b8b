#pragma once

#include <memory>
#include <mutex>

namespace ZUtil {

// One object installed for the whole program and read from any thread. A
// reader takes its own reference, so installing another never pulls the old
// one from under a caller still using it.
template <typename T>
class SharedSlot {
public:
    void Set(std::shared_ptr<T> value)
    {
        std::lock_guard lock(m_Mutex);
        m_Value = std::move(value);
    }

    std::shared_ptr<T> Get() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Value;
    }

    // The installed object; with none, the one make() returns is installed first.
    template <typename Make>
    std::shared_ptr<T> GetOrInstall(Make make)
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Value) {
            m_Value = make();
        }
        return m_Value;
    }

private:
    mutable std::mutex m_Mutex;
    std::shared_ptr<T> m_Value;
};

} // namespace ZUtil
