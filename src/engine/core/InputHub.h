#pragma once

#include "util/TimeStep.h"

#include <set>

namespace ZEngine {

template <class TObserver>
class InputObserver;

// The observer set shared by the pointer, keyboard and joystick hubs. The
// hub does not own its observers; it detaches those still registered when it
// goes away, so an observer destroyed later does not call back into it.
template <class TObserver>
class InputHub {
public:
    InputHub() = default;
    InputHub(InputHub const&) = delete;
    InputHub& operator=(InputHub const&) = delete;

    void AddObserver(TObserver* observer) { m_Observers.insert(observer); }
    void RemoveObserver(TObserver* observer) { m_Observers.erase(observer); }

    // Runs once per frame: every observer rolls its per-frame state.
    void Update(ZUtil::TimeStep const& timeStep)
    {
        for (auto* observer : m_Observers) {
            AsObserver(observer).OnUpdate(timeStep);
        }
    }

protected:
    ~InputHub()
    {
        for (auto* observer : m_Observers) {
            observer->Detach();
        }
    }

    template <class TFunction>
    void NotifyObservers(TFunction&& notify)
    {
        for (auto* observer : m_Observers) {
            notify(AsObserver(observer));
        }
    }

private:
    friend class InputObserver<TObserver>;
    using Entry = InputObserver<TObserver>*;

    static TObserver& AsObserver(Entry observer) { return static_cast<TObserver&>(*observer); }
    void Insert(Entry observer) { m_Observers.insert(observer); }
    void Erase(Entry observer) { m_Observers.erase(observer); }

    std::set<Entry> m_Observers;
};

// Base of every input observer: registers with its hub on construction and
// unregisters on destruction unless the hub has detached it first.
template <class TObserver>
class InputObserver {
public:
    InputObserver(InputObserver const&) = delete;
    InputObserver& operator=(InputObserver const&) = delete;

    void Detach() { m_Attached = false; }
    bool IsAttached() const { return m_Attached; }

protected:
    explicit InputObserver(InputHub<TObserver>& source) : m_Source(&source) { m_Source->Insert(this); }
    ~InputObserver()
    {
        if (m_Attached) {
            m_Source->Erase(this);
        }
    }

private:
    InputHub<TObserver>* m_Source;
    bool m_Attached = true;
};

} // namespace ZEngine
