/*
 * Keeps the current screen kind in one process-wide number and calls the installed listener only
 * when a report differs.
 */
#include "game/ui/ScreenKind.h"

namespace App {

ScreenKindChangedCallbackType ScreenKindChangedCallback = nullptr;

namespace {
int g_ScreenKind = 0;
}

void SetScreenKind(int kind)
{
    if (kind == g_ScreenKind) {
        return;
    }
    // Stored before the call, so a listener that asks GetScreenKind gets the new kind.
    g_ScreenKind = kind;
    if (ScreenKindChangedCallback != nullptr) {
        ScreenKindChangedCallback(kind);
    }
}

int GetScreenKind() { return g_ScreenKind; }

} // namespace App
