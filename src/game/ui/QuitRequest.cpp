#include "game/ui/QuitRequest.h"

#include <atomic>

namespace App {

namespace {

// Atomic: the game thread sets it, the shell's loop may read it from another.
std::atomic<bool> s_QuitRequested{false};

} // namespace

void RequestQuit() { s_QuitRequested = true; }

bool IsQuitRequested() { return s_QuitRequested; }

void ClearQuitRequest() { s_QuitRequested = false; }

} // namespace App
