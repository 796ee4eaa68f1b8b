#pragma once

#include "services/PlatformBridges.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace App {

class MainThreadQueue;

// Hands a display provider that must only be used on the main thread (the
// window's) to the game thread. The choices are read on the main thread when
// the provider is made and again after each apply, and the game thread reads
// that copy; Apply posts the change to the main thread and returns at once,
// so the game thread never touches the window nor waits for the main thread.
class MainThreadDisplayProvider : public IDisplayProvider, public std::enable_shared_from_this<MainThreadDisplayProvider> {
public:
    // On the main thread.
    MainThreadDisplayProvider(std::shared_ptr<IDisplayProvider> inner, MainThreadQueue& mainThread);

    void GetWindowModes(std::vector<std::string>& modes, int& current) override;
    void GetDisplayResolutions(std::vector<Resolution>& resolutions, Resolution& current) override;
    // True when the pair is one the provider offers and the change was posted;
    // the main thread logs a change the platform then refuses.
    bool Apply(Resolution const& resolution, std::string const& windowMode) override;

private:
    // On the main thread.
    void Refresh();

    std::shared_ptr<IDisplayProvider> m_Inner;
    MainThreadQueue& m_MainThread;
    std::mutex m_Mutex;
    std::vector<std::string> m_Modes;
    int m_CurrentMode = 0;
    std::vector<Resolution> m_Resolutions;
    Resolution m_CurrentResolution;
};

} // namespace App
