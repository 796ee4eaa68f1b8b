#pragma once

namespace App {

// Which kind of screen the game shows. Screen controllers report their kind,
// most of them every frame; a platform layer may listen for the changes.
enum class ScreenKind : int {
    None = 0,
    Title = 1,
    WorldSelect = 2,
    LevelSelect = 3,
    Playing = 4,
    PauseMenu = 5,
    LevelComplete = 6,
};

using ScreenKindChangedCallbackType = void (*)(int kind);

// Called on each change of kind, on the game thread; null unless a platform
// layer installs one.
extern ScreenKindChangedCallbackType ScreenKindChangedCallback;

// Records the kind; the listener hears only changes.
void SetScreenKind(int kind);
inline void SetScreenKind(ScreenKind kind) { SetScreenKind(static_cast<int>(kind)); }
int GetScreenKind();

} // namespace App
