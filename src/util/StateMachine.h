#pragma once

#include "util/Exceptions.h"

#include <array>
#include <functional>

namespace ZUtil {
class TimeStep;
}
namespace ZRenderer {
class Renderer;
}

namespace ZUtil {

// N numbered states, each with enter, update, draw and exit handlers that the
// owning class T binds to its own members. A wanted next state takes effect at
// the start of the following Update, so a handler may ask for a change while
// it runs. A state below 0 means there is no current state.
template <typename T, int N>
class StateMachine {
public:
    using EnterHandler = std::function<void()>;
    using UpdateHandler = std::function<bool(TimeStep const&)>;
    using DrawHandler = std::function<void(ZRenderer::Renderer&)>;
    using ExitHandler = std::function<void()>;

    explicit StateMachine(int initialNextState) { SetNextState(initialNextState); }

    // Throws ArgumentException when the index is outside 0..N-1.
    void SetStateHandlers(int state, EnterHandler const& enter, UpdateHandler const& update, DrawHandler const& draw,
                          ExitHandler const& exit)
    {
        if (state < 0 || state >= N) {
            throw ArgumentException();
        }
        m_States[state] = Entry{enter, update, draw, exit};
    }

    // Any negative index leaves the machine without a state. Throws
    // ArgumentException for an index of N or more, which names no state.
    void SetNextState(int state)
    {
        if (state >= N) {
            throw ArgumentException();
        }
        m_NextState = state;
    }

    // Runs the pending transitions (an enter handler may ask for yet another
    // state, which is entered in the same call), then the current state's
    // update. False when there is no state or no update handler.
    bool Update(TimeStep const& ts)
    {
        while (m_NextState != m_CurrentState) {
            if (m_CurrentState >= 0 && m_States[m_CurrentState].exit) {
                m_States[m_CurrentState].exit();
            }
            m_CurrentState = m_NextState;
            if (m_CurrentState < 0) {
                return false;
            }
            if (m_States[m_CurrentState].enter) {
                m_States[m_CurrentState].enter();
            }
        }
        if (m_CurrentState < 0 || !m_States[m_CurrentState].update) {
            return false;
        }
        return m_States[m_CurrentState].update(ts);
    }

    void Draw(ZRenderer::Renderer& renderer)
    {
        if (m_CurrentState >= 0 && m_States[m_CurrentState].draw) {
            m_States[m_CurrentState].draw(renderer);
        }
    }

private:
    struct Entry {
        EnterHandler enter;
        UpdateHandler update;
        DrawHandler draw;
        ExitHandler exit;
    };

    int m_CurrentState = -1;
    int m_NextState = -1;
    std::array<Entry, N> m_States{};
};

} // namespace ZUtil
