#pragma once

#include <signal.h>

namespace TestSupport {

// The signal's action as given while the object lives: a handler, or
// SIG_IGN as a launcher may leave it to the programs it starts (ignoring is
// passed on across exec).
class SignalAction {
public:
    SignalAction(int signal, void (*action)(int)) : m_Signal(signal)
    {
        struct sigaction set {};
        set.sa_handler = action;
        sigemptyset(&set.sa_mask);
        ::sigaction(signal, &set, &m_Before);
    }
    ~SignalAction() { ::sigaction(m_Signal, &m_Before, nullptr); }
    SignalAction(SignalAction const&) = delete;
    SignalAction& operator=(SignalAction const&) = delete;

private:
    int m_Signal;
    struct sigaction m_Before {};
};

} // namespace TestSupport
