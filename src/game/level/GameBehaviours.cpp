/*
 * Fills a BehaviourRegistry with the game's behaviour classes, tying the class name found in level
 * data to the C++ type that is built for it. Initialise calls it after the project is made and
 * before the project starts, so the names are in place by then. Nothing is constructed here but
 * the factories; a behaviour comes into being when the registry's Create is called with data
 * carrying its name.
 */
#include "game/level/BehaviourRegistry.h"

#include "game/ui/ActionButtons.h"
#include "game/ui/GraphicsButtons.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/LevelButtons.h"
#include "game/ui/LevelCompleteController.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/LinkButtons.h"
#include "game/ui/ControlSchemeButton.h"
#include "game/ui/ControlsKeyButton.h"
#include "game/ui/GfxApplyButton.h"
#include "game/ui/LevelStartController.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/SettingToggles.h"
#include "game/ui/ScreenControllers.h"
#include "game/ui/TitleScreenController.h"
#include "game/ui/ToggleButtons.h"
#include "game/ui/WorldButtons.h"
#include "game/behaviours/camera/BackgroundBehaviour.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/fx/ParticleDefSettings.h"
#include "game/behaviours/enemies/BulletSource.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/level/EndlessController.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"

namespace App {

// One line per behaviour class, registered under the name level data uses:
//     registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
// Each class lands with its registration.
void RegisterGameBehaviours(BehaviourRegistry& registry)
{
    // The type argument is checked by the compiler, the string is not. A misspelt string still
    // builds, and Create then returns null for the name the level data really uses. If a class is
    // renamed in C++, the string has to stay as the data has it.
    registry.Register<BackgroundBehaviour>("BackgroundBehaviour");
    registry.Register<ControlSchemeButton>("ControlSchemeButton");
    registry.Register<ControlsKeyButton>("ControlsKeyButton");
    // Some classes, this one among them, have no header of their own name and come from an include
    // that serves several lines, so look for the other users before dropping an include.
    registry.Register<CutsceneMovieController>("CutsceneMovieController");
    registry.Register<DeveloperCommentsController>("DeveloperCommentsController");
    registry.Register<DeveloperCommentsToggleBehaviour>("DeveloperCommentsToggleBehaviour");
    registry.Register<GfxApplyButton>("GfxApplyButton");
    registry.Register<GfxResolutionButton>("GfxResolutionButton");
    registry.Register<GfxWindowModeButton>("GfxWindowModeButton");
    registry.Register<HUDController>("HUDController");
    registry.Register<HUDMenuBehaviour>("HUDMenuBehaviour");
    registry.Register<LevelButtonBehaviour>("LevelButtonBehaviour");
    registry.Register<LevelChangeTimerController>("LevelChangeTimerController");
    registry.Register<LevelCompleteContinueButton>("LevelCompleteContinueButton");
    registry.Register<LevelCompleteController>("LevelCompleteController");
    registry.Register<LevelCompleteRestartButton>("LevelCompleteRestartButton");
    registry.Register<LevelSelectButton>("LevelSelectButton");
    registry.Register<LevelStartController>("LevelStartController");
    registry.Register<MusicToggleBehaviour>("MusicToggleBehaviour");
    // The order of the lines has no effect: the names are all different and the registry keeps
    // them in a sorted map. If a name were given twice, the later line would win.
    registry.Register<LevelSelectController>("LevelSelectController");
    registry.Register<LevelSelectMinimizeButton>("LevelSelectMinimizeButton");
    registry.Register<PauseMenuController>("PauseMenuController");
    registry.Register<PauseRestartBehaviour>("PauseRestartBehaviour");
    registry.Register<PauseResumeBehaviour>("PauseResumeBehaviour");
    registry.Register<QuitButtonBehaviour>("QuitButtonBehaviour");
    registry.Register<ResetButtonBehaviour>("ResetButtonBehaviour");
    registry.Register<SFXToggleBehaviour>("SFXToggleBehaviour");
    registry.Register<TitleScreenController>("TitleScreenController");
    registry.Register<TurboToggleBehaviour>("TurboToggleBehaviour");
    registry.Register<WebLinkButtonBehaviour>("WebLinkButtonBehaviour");
    registry.Register<WorldButtonBehaviour>("WorldButtonBehaviour");
    registry.Register<WorldLevelButtonBehaviour>("WorldLevelButtonBehaviour");
    registry.Register<BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    registry.Register<BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
    registry.Register<BulletSource>("BulletSource");
    registry.Register<CirclePhysicsBehaviour>("CirclePhysicsBehaviour");
    registry.Register<EndlessController>("EndlessController");
    registry.Register<EnemyJumperBehaviour>("EnemyJumperBehaviour");
    registry.Register<FollowCameraBehaviour>("FollowCameraBehaviour");
    registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
    registry.Register<InputHelper>("InputHelper");
    registry.Register<KillableEnemyBehaviour>("KillableEnemyBehaviour");
    registry.Register<PanBehaviour>("PanBehaviour");
    // The name need not end in Behaviour or Controller. What counts is that the type can be built
    // from (id, data, level) and converts to a shared IBehaviour, since the factory template does
    // both.
    registry.Register<ParticleDefSettings>("ParticleDefSettings");
    // A further class needs its header included above as well, because the factory template calls
    // the constructor and so needs the complete type.
    registry.Register<RuxPlayerBehaviour>("RuxPlayerBehaviour");
}

} // namespace App
