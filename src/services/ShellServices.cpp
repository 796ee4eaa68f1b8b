/*
 * These free functions carry the game's requests to whichever shell has installed a bridge. They
 * share one slot: the installer fills it, and each request takes its own shared pointer from it,
 * tests that for null and then calls through it. Without a bridge, errors and prompts go to the
 * log, posting answers false, and the other requests are dropped.
 */
#include "services/ShellServices.h"

#include "util/Log.h"
#include "util/SharedSlot.h"

namespace App {

namespace {

ZUtil::SharedSlot<IShellBridge> g_Bridge;

} // namespace

void InstallShellBridge(std::shared_ptr<IShellBridge> bridge) { g_Bridge.Set(std::move(bridge)); }

// The caller gets shared ownership, so a bridge replaced in the middle of a call lives until that
// call returns.
std::shared_ptr<IShellBridge> GetShellBridge() { return g_Bridge.Get(); }

bool PostToShellMainThread(std::function<void()> call)
{
    std::shared_ptr<IShellBridge> const bridge = GetShellBridge();
    // False covers both an empty slot and a bridge that refuses the call.
    return bridge && bridge->PostToMainThread(std::move(call));
}

void SendPendingAchievements()
{
    if (std::shared_ptr<IShellBridge> const bridge = GetShellBridge()) {
        bridge->SendPendingAchievements();
    }
}

void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    if (std::shared_ptr<IShellBridge> const bridge = GetShellBridge()) {
        bridge->SendICloudData(pairs);
    }
}

void ShowError(std::string const& message)
{
    std::shared_ptr<IShellBridge> const bridge = GetShellBridge();
    if (!bridge || !bridge->ShowError(message)) {
        ZUtil::Log("Error: " + message);
    }
}

void ShowFatalError(std::string const& message)
{
    std::shared_ptr<IShellBridge> const bridge = GetShellBridge();
    // In the fallback the message is only logged and control returns to the caller; nothing here
    // ends the program.
    if (!bridge || !bridge->ShowFatalError(message)) {
        ZUtil::Log("Error: " + message);
    }
}

void PlayMovie(std::string const& path)
{
    // Without a running shell (the game's own tests) there is no screen to
    // play on and no frame loop to report to: the request goes nowhere.
    if (std::shared_ptr<IShellBridge> const bridge = GetShellBridge()) {
        bridge->PlayMovie(path);
    }
}

void PromptYesNo(std::string const& title, std::string const& message)
{
    std::shared_ptr<IShellBridge> const bridge = GetShellBridge();
    // The fallback gives no answer, neither yes nor no.
    if (!bridge || !bridge->PromptYesNo(title, message)) {
        ZUtil::Log("Prompt requested: " + title + ": " + message);
    }
}

void SetIdleTimerEnabled(bool enabled)
{
    if (std::shared_ptr<IShellBridge> const bridge = GetShellBridge()) {
        bridge->SetIdleTimerEnabled(enabled);
    }
}

} // namespace App
