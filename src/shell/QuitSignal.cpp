#include "shell/QuitSignal.h"

#include <signal.h>

#include <atomic>

namespace App {

namespace {

std::atomic<bool> s_QuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnQuitSignal(int) { s_QuitSignalled.store(true); }

} // namespace

void InstallQuitSignalHandler()
{
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Library calls interrupted by the signal go on; the main loop sees the flag.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool IsQuitSignalled() { return s_QuitSignalled.load(); }

} // namespace App
