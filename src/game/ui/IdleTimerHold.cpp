/*
 * Counts the holds of the whole process and switches the shell's idle timer to match.
 */
#include "game/ui/IdleTimerHold.h"

#include "services/ShellServices.h"

namespace App {

namespace {
// Game thread only, as every scene is.
int g_HeldCount = 0;
} // namespace

IdleTimerHold::~IdleTimerHold() { Release(); }

void IdleTimerHold::Acquire()
{
    if (m_Held) {
        return;
    }
    m_Held = true;
    ++g_HeldCount;
    SetIdleTimerEnabled(false);
}

void IdleTimerHold::Release()
{
    if (!m_Held) {
        return;
    }
    m_Held = false;
    --g_HeldCount;
    // With two holds, the first release leaves 1, so the timer stays off until the second.
    if (g_HeldCount == 0) {
        SetIdleTimerEnabled(true);
    }
}

int IdleTimerHold::HeldCount() { return g_HeldCount; }

} // namespace App
