/*
 * Merges two independent reasons to hold off the screensaver into one decision, and passes it on
 * only when it changes.
 */
#include "shell/window/IdleTimer.h"

#include <SDL.h>

namespace App {

IdleTimer::IdleTimer(Apply apply) : m_Apply(std::move(apply)) {}

void IdleTimer::SetIdleTimerEnabled(bool enabled)
{
    m_KeepScreenOn = !enabled;
    Resolve();
}

void IdleTimer::SetActive(bool active)
{
    m_Active = active;
    Resolve();
}

void IdleTimer::Resolve()
{
    bool const inhibit = m_Active || m_KeepScreenOn;
    // m_Inhibited starts false, so without m_Decided a first decision of false would look
    // unchanged and not reach m_Apply.
    if (m_Decided && inhibit == m_Inhibited) {
        return;
    }
    m_Decided = true;
    m_Inhibited = inhibit;
    if (m_Apply) {
        m_Apply(inhibit);
    }
}

IdleTimer::Apply IdleTimer::SDLScreenSaver()
{
    return [](bool inhibit) {
        if (inhibit) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    };
}

} // namespace App
