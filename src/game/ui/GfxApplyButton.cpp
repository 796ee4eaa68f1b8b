/*
 * A press looks both choosers up afresh in the level, so no pick is cached here, and hands the two
 * values over in one call; a lone chooser's pick is not applied.
 */
#include "game/ui/GfxApplyButton.h"

#include "game/level/LevelTask.h"
#include "game/ui/GraphicsButtons.h"
#include "persistence/GraphicsSettings.h"
#include "services/PlatformBridges.h"

namespace App {

void GfxApplyButton::OnPressed()
{
    std::shared_ptr<GfxResolutionButton> resolution = GetLevel()->FindBehaviour<GfxResolutionButton>();
    std::shared_ptr<GfxWindowModeButton> windowMode = GetLevel()->FindBehaviour<GfxWindowModeButton>();
    if (resolution && windowMode) {
        ApplyGraphicsSettings(resolution->GetResolution(), windowMode->GetWindowMode());
    }
}

} // namespace App
