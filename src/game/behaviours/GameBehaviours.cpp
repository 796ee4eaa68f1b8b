/*
 * Ties the name of each behaviour class to its type, so that level data, which knows classes by
 * string, can ask the registry for them. All the work is one function that must run before level
 * data is turned into behaviours, since a class is unknown to the registry until its line has run.
 * Register takes the class as a template argument, which is why the headers of all the families
 * are gathered here. A new behaviour needs its include and one line in the block of its family.
 */
#include "game/behaviours/GameBehaviours.h"

#include "game/level/BehaviourRegistry.h"

#include "game/behaviours/boss/BossActivateBehaviour.h"
#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/behaviours/boss/FinalBossBulletBehaviour.h"
#include "game/behaviours/bouncers/PinballBouncerBehaviour.h"
#include "game/behaviours/camera/BackgroundBehaviour.h"
#include "game/behaviours/camera/FollowCameraBehaviour.h"
#include "game/behaviours/camera/FollowObjectBehaviour.h"
#include "game/behaviours/camera/PanBehaviour.h"
#include "game/behaviours/collectables/BreakableBehaviour.h"
#include "game/behaviours/collectables/CoinGroupBehaviour.h"
#include "game/behaviours/collectables/CollectableObjectBehaviour.h"
#include "game/behaviours/enemies/BulletSource.h"
#include "game/behaviours/enemies/EnemyBulletBehaviour.h"
#include "game/behaviours/enemies/EnemyJumperBehaviour.h"
#include "game/behaviours/enemies/KillableEnemyBehaviour.h"
#include "game/behaviours/enemies/WalkBehaviour.h"
#include "game/behaviours/environment/MagnetBehaviour.h"
#include "game/behaviours/environment/WaterAreaBehaviour.h"
#include "game/behaviours/goals/CheckpointBehaviour.h"
#include "game/behaviours/goals/LevelEndBehaviour.h"
#include "game/behaviours/goals/LevelWarpBehaviour.h"
#include "game/behaviours/helpers/FrogBallBehaviour.h"
#include "game/behaviours/helpers/HelperBirdBehaviour.h"
#include "game/behaviours/helpers/HelperBirdPerchBehaviour.h"
#include "game/behaviours/level/EndlessController.h"
#include "game/behaviours/orbits/OrbitBehaviour.h"
#include "game/behaviours/orbits/OrbitingObjectBehaviour.h"
#include "game/behaviours/orbits/WreckingBallControllerBehaviour.h"
#include "game/behaviours/platforms/CrumblingPlatformBehaviour.h"
#include "game/behaviours/platforms/DiagonalBehaviour.h"
#include "game/behaviours/platforms/OscillatingBehaviour.h"
#include "game/behaviours/platforms/RotatingBehaviour.h"
#include "game/behaviours/platforms/SeesawBehaviour.h"
#include "game/behaviours/player/RuxPlayerBehaviour.h"
#include "game/behaviours/secrets/SecretRevealerBehaviour.h"
#include "game/behaviours/secrets/SecretRevealerController.h"
#include "game/behaviours/surfaces/DeadlyBehaviour.h"
#include "game/behaviours/surfaces/ForceAreaBehaviour.h"
#include "game/behaviours/surfaces/PlatformBehaviour.h"
#include "game/behaviours/surfaces/SpringBehaviour.h"
#include "game/behaviours/surfaces/TrampolineBehaviour.h"
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"
#include "game/behaviours/switches/AlternatorSwitchBehaviour.h"
#include "game/behaviours/switches/AlternatorTimerSwitchBehaviour.h"
#include "game/behaviours/switches/AlternatorTouchBlockBehaviour.h"
#include "game/behaviours/switches/AnimationToggleBehaviour.h"
#include "game/behaviours/switches/ProximityActivateBehaviour.h"
#include "game/behaviours/switches/SpikeGroupBehaviour.h"
#include "game/fx/ParticleDefSettings.h"
#include "game/physics/BoxGroupPhysicsBehaviour.h"
#include "game/physics/BoxPhysicsBehaviour.h"
#include "game/physics/CirclePhysicsBehaviour.h"
#include "game/ui/ActionButtons.h"
#include "game/ui/ControlSchemeButton.h"
#include "game/ui/ControlsKeyButton.h"
#include "game/ui/CutsceneEndingController.h"
#include "game/ui/EndOfGameController.h"
#include "game/ui/EndOfGameCutsceneController.h"
#include "game/ui/GfxApplyButton.h"
#include "game/ui/GraphicsButtons.h"
#include "game/ui/HUDController.h"
#include "game/ui/InputHelper.h"
#include "game/ui/LevelButtons.h"
#include "game/ui/LevelCompleteController.h"
#include "game/ui/LevelSelectController.h"
#include "game/ui/LevelStartController.h"
#include "game/ui/LinkButtons.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/ScreenControllers.h"
#include "game/ui/SettingToggles.h"
#include "game/ui/TitleScreenController.h"
#include "game/ui/ToggleButtons.h"
#include "game/ui/WorldButtons.h"
#include "game/ui/WorldSelectController.h"

namespace App {

// The catalogue of behaviour classes: one block per family, in folder order,
// each class under the name level data uses (its own name). The registry
// keeps names in a map, so the order here is for the reader only.
void RegisterGameBehaviours(BehaviourRegistry& registry)
{
    // The final boss, its shots and what wakes it
    registry.Register<BossActivateBehaviour>("BossActivateBehaviour");
    // This class needs more of the level than its own object: on start it looks for a physics
    // behaviour on its actor, a RuxPlayerBehaviour in the level and an active camera, and stays
    // inert when one is absent.
    registry.Register<FinalBossBehaviour>("FinalBossBehaviour");
    // The boss code does not name this class. It takes an object id from the property
    // "bulletClass" and works on the result through IBullet, so which class flies is decided by
    // data and by the name given here.
    registry.Register<FinalBossBulletBehaviour>("FinalBossBulletBehaviour");

    // Bouncers
    registry.Register<PinballBouncerBehaviour>("PinballBouncerBehaviour");

    // Camera and backgrounds
    registry.Register<BackgroundBehaviour>("BackgroundBehaviour");
    registry.Register<FollowCameraBehaviour>("FollowCameraBehaviour");
    // The final boss looks this class up on the active camera to release the hero as its target
    // when a fight begins and to give him back after a hit. A camera without it gets neither call.
    registry.Register<FollowObjectBehaviour>("FollowObjectBehaviour");
    registry.Register<PanBehaviour>("PanBehaviour");

    // Collectables and what breaks open to give them
    registry.Register<BreakableBehaviour>("BreakableBehaviour");
    // The compiler does not compare the string with the template argument. After a class is
    // renamed, the string can stay as it was and old level data still finds the class; if the
    // string changes, the data has to change with it.
    registry.Register<CoinGroupBehaviour>("CoinGroupBehaviour");
    // No include above carries the name of this class or of the two potions below. Look for the
    // class, not for a file of that name, when following these entries.
    registry.Register<CollectableSalamanderBehaviour>("CollectableSalamanderBehaviour");
    registry.Register<SpeedPotionBehaviour>("SpeedPotionBehaviour");
    registry.Register<UntoboPotionBehaviour>("UntoboPotionBehaviour");

    // Enemies and their shots
    registry.Register<BulletSource>("BulletSource");
    registry.Register<EnemyBulletBehaviour>("EnemyBulletBehaviour");
    // Subclass relations play no part here: each class that data may name has its own line, even
    // where two classes share code.
    registry.Register<EnemyJumperBehaviour>("EnemyJumperBehaviour");
    registry.Register<KillableEnemyBehaviour>("KillableEnemyBehaviour");
    registry.Register<WalkBehaviour>("WalkBehaviour");

    // Environment: water and magnets
    registry.Register<MagnetBehaviour>("MagnetBehaviour");
    registry.Register<WaterAreaBehaviour>("WaterAreaBehaviour");

    // Goals: checkpoints, level ends and warps
    registry.Register<CheckpointBehaviour>("CheckpointBehaviour");
    registry.Register<LevelEndBehaviour>("LevelEndBehaviour");
    registry.Register<LevelWarpBehaviour>("LevelWarpBehaviour");

    // Helpers: the bird, its perch and the frog's ball
    registry.Register<FrogSpecialBallBehaviour>("FrogSpecialBallBehaviour");
    registry.Register<HelperBirdBehaviour>("HelperBirdBehaviour");
    // The bird and its perch are two entries whose strings differ by one word at the end, so a
    // copied line needs both its template argument and its string changed.
    registry.Register<HelperBirdPerchBehaviour>("HelperBirdPerchBehaviour");

    // Level controllers
    registry.Register<EndlessController>("EndlessController");

    // Orbits and the wrecking ball
    registry.Register<OrbitBehaviour>("OrbitBehaviour");
    registry.Register<OrbitingObjectBehaviour>("OrbitingObjectBehaviour");
    registry.Register<WreckingBallControllerBehaviour>("WreckingBallControllerBehaviour");

    // Moving platforms
    registry.Register<CrumblingPlatformBehaviour>("CrumblingPlatformBehaviour");
    registry.Register<DiagonalBehaviour>("DiagonalBehaviour");
    registry.Register<OscillatingBehaviour>("OscillatingBehaviour");
    registry.Register<RotatingBehaviour>("RotatingBehaviour");
    registry.Register<SeesawBehaviour>("SeesawBehaviour");

    // The player
    registry.Register<RuxPlayerBehaviour>("RuxPlayerBehaviour");

    // Secrets
    registry.Register<SecretRevealerBehaviour>("SecretRevealerBehaviour");
    // The revealer and its controller are separate types. Swapping the two strings would still
    // compile and would hand level data the wrong class under each name.
    registry.Register<SecretRevealerController>("SecretRevealerController");

    // Surfaces: solid, deadly, springy or pushing
    registry.Register<DeadlyBehaviour>("DeadlyBehaviour");
    registry.Register<ForceAreaBehaviour>("ForceAreaBehaviour");
    registry.Register<PlatformBehaviour>("PlatformBehaviour");
    registry.Register<SpringBehaviour>("SpringBehaviour");
    registry.Register<TrampolineBehaviour>("TrampolineBehaviour");

    // Switches and what they switch
    registry.Register<AlternatorBlockBehaviour>("AlternatorBlockBehaviour");
    registry.Register<AlternatorSwitchBehaviour>("AlternatorSwitchBehaviour");
    // The four Alternator names differ in the middle only; check the type against the string when
    // adding a fifth, since a mismatch shows up only when a level uses it.
    registry.Register<AlternatorTimerSwitchBehaviour>("AlternatorTimerSwitchBehaviour");
    registry.Register<AlternatorTouchBlockBehaviour>("AlternatorTouchBlockBehaviour");
    registry.Register<AnimationToggleBehaviour>("AnimationToggleBehaviour");
    registry.Register<ProximityActivateBehaviour>("ProximityActivateBehaviour");
    registry.Register<SpikeGroupBehaviour>("SpikeGroupBehaviour");

    // Effects
    registry.Register<ParticleDefSettings>("ParticleDefSettings");

    // Physics bodies
    registry.Register<BoxGroupPhysicsBehaviour>("BoxGroupPhysicsBehaviour");
    registry.Register<BoxPhysicsBehaviour>("BoxPhysicsBehaviour");
    registry.Register<CirclePhysicsBehaviour>("CirclePhysicsBehaviour");

    // Screens: menus, cutscenes and a level's overlays, and the focus that steers them
    registry.Register<CutsceneEndingController>("CutsceneEndingController");
    // Like DeveloperCommentsController and LevelChangeTimerController below, this class has no
    // include of its own name, so its declaration has to be looked for by class.
    registry.Register<CutsceneMovieController>("CutsceneMovieController");
    registry.Register<DeveloperCommentsController>("DeveloperCommentsController");
    registry.Register<EndOfGameController>("EndOfGameController");
    registry.Register<EndOfGameCutsceneController>("EndOfGameCutsceneController");
    // The final boss also finds this one by type: he starts it and hides its left and top anchors
    // when the level has one, and goes on without it when there is none.
    registry.Register<HUDController>("HUDController");
    registry.Register<InputHelper>("InputHelper");
    registry.Register<LevelChangeTimerController>("LevelChangeTimerController");
    registry.Register<LevelCompleteController>("LevelCompleteController");
    registry.Register<LevelSelectController>("LevelSelectController");
    registry.Register<LevelStartController>("LevelStartController");
    registry.Register<PauseMenuController>("PauseMenuController");
    registry.Register<TitleScreenController>("TitleScreenController");
    registry.Register<WorldSelectController>("WorldSelectController");

    // Menu buttons and toggles
    registry.Register<ControlSchemeButton>("ControlSchemeButton");
    registry.Register<ControlsKeyButton>("ControlsKeyButton");
    // This toggle and DeveloperCommentsController in the block above are two entries; dropping one
    // does not drop the other.
    registry.Register<DeveloperCommentsToggleBehaviour>("DeveloperCommentsToggleBehaviour");
    registry.Register<GfxApplyButton>("GfxApplyButton");
    // Several buttons of this block come from shared headers, so removing an include because one
    // button goes can take others with it.
    registry.Register<GfxResolutionButton>("GfxResolutionButton");
    registry.Register<GfxWindowModeButton>("GfxWindowModeButton");
    registry.Register<HUDMenuBehaviour>("HUDMenuBehaviour");
    registry.Register<LevelButtonBehaviour>("LevelButtonBehaviour");
    registry.Register<LevelCompleteContinueButton>("LevelCompleteContinueButton");
    registry.Register<LevelCompleteRestartButton>("LevelCompleteRestartButton");
    // LevelButtonBehaviour, LevelSelectButton and WorldLevelButtonBehaviour are three types with
    // three keys. The names are close enough to confuse when level data is edited by hand.
    registry.Register<LevelSelectButton>("LevelSelectButton");
    registry.Register<LevelSelectMinimizeButton>("LevelSelectMinimizeButton");
    registry.Register<MusicToggleBehaviour>("MusicToggleBehaviour");
    registry.Register<PauseRestartBehaviour>("PauseRestartBehaviour");
    registry.Register<PauseResumeBehaviour>("PauseResumeBehaviour");
    registry.Register<QuitButtonBehaviour>("QuitButtonBehaviour");
    registry.Register<ResetButtonBehaviour>("ResetButtonBehaviour");
    registry.Register<SFXToggleBehaviour>("SFXToggleBehaviour");
    registry.Register<TurboToggleBehaviour>("TurboToggleBehaviour");
    registry.Register<WebLinkButtonBehaviour>("WebLinkButtonBehaviour");
    registry.Register<WorldButtonBehaviour>("WorldButtonBehaviour");
    // The last entry of the catalogue. As the registry is keyed by name, a class added after this
    // line works as well as one added inside its family's block.
    registry.Register<WorldLevelButtonBehaviour>("WorldLevelButtonBehaviour");
}

} // namespace App
