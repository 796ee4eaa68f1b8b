/*
 * Keeps a copy of the window modes and resolutions under a mutex, so that the getters answer from
 * it without calling the inner provider. Apply checks a choice against that copy and queues the
 * real change, which then runs on the main thread and refreshes the copy.
 */
#include "shell/window/MainThreadDisplayProvider.h"

#include "services/MainThreadQueue.h"
#include "util/Log.h"

#include <algorithm>

namespace App {

MainThreadDisplayProvider::MainThreadDisplayProvider(std::shared_ptr<IDisplayProvider> inner,
                                                     MainThreadQueue& mainThread)
    : m_Inner(std::move(inner)), m_MainThread(mainThread)
{
    Refresh();
}

void MainThreadDisplayProvider::Refresh()
{
    std::vector<std::string> modes;
    int currentMode = 0;
    std::vector<Resolution> resolutions;
    Resolution currentResolution;
    m_Inner->GetWindowModes(modes, currentMode);
    m_Inner->GetDisplayResolutions(resolutions, currentResolution);
    // Locked only after the inner calls, so a reader waits for these moves at most, not for the
    // window system.
    std::lock_guard lock(m_Mutex);
    m_Modes = std::move(modes);
    m_CurrentMode = currentMode;
    m_Resolutions = std::move(resolutions);
    m_CurrentResolution = currentResolution;
}

void MainThreadDisplayProvider::GetWindowModes(std::vector<std::string>& modes, int& current)
{
    std::lock_guard lock(m_Mutex);
    modes = m_Modes;
    current = m_CurrentMode;
}

void MainThreadDisplayProvider::GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current)
{
    std::lock_guard lock(m_Mutex);
    resolutions = m_Resolutions;
    current = m_CurrentResolution;
}

bool MainThreadDisplayProvider::Apply(Resolution const& resolution, std::string const& windowMode)
{
    {
        std::lock_guard lock(m_Mutex);
        if (std::find(m_Modes.begin(), m_Modes.end(), windowMode) == m_Modes.end() ||
            std::find(m_Resolutions.begin(), m_Resolutions.end(), resolution) == m_Resolutions.end()) {
            return false;
        }
    }
    // The posted call keeps the provider alive until it has run.
    std::shared_ptr<MainThreadDisplayProvider> self = shared_from_this();
    // Posted with the mutex released, since Refresh takes it again when the call runs.
    m_MainThread.Post([self, resolution, windowMode] {
        if (!self->m_Inner->Apply(resolution, windowMode)) {
            ZUtil::Log("The display refused " + windowMode + " " + std::to_string(resolution.width) + "x" +
                       std::to_string(resolution.height));
        }
        // Refreshed after a refusal too, so the copy shows what the window really has.
        self->Refresh();
    });
    return true;
}

} // namespace App
