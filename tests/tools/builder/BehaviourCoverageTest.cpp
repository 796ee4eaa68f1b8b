/*
 * Compares a fixed list of behaviour class names with the sample game in both directions. One test
 * takes the listed names that no level uses, probes a registry for each, and fails on the
 * registered ones while printing the others. The other test takes the names the sample uses and
 * looks each up in the list, without a registry. A newly registered class must be added to the
 * list by hand, since the first test looks at listed names only.
 */
#include "builder/Sample.h"

#include "game/level/BehaviourRegistry.h"

#include "support/GameEntryStubs.h"
#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace {

// Every class name level data may use.
char const* const BehaviourNames[] = {
    "AlternatorBlockBehaviour", "AlternatorSwitchBehaviour", "AlternatorTimerSwitchBehaviour",
    "AlternatorTouchBlockBehaviour", "AnimationToggleBehaviour", "BackgroundBehaviour", "BossActivateBehaviour",
    "BoxGroupPhysicsBehaviour", "BoxPhysicsBehaviour", "BreakableBehaviour", "BulletSource", "CheckpointBehaviour",
    "CirclePhysicsBehaviour", "CoinGroupBehaviour", "CollectableSalamanderBehaviour", "ControlSchemeButton",
    "ControlsKeyButton", "CrumblingPlatformBehaviour", "CutsceneEndingController", "CutsceneMovieController",
    "DeadlyBehaviour", "DeveloperCommentsController", "DeveloperCommentsToggleBehaviour", "DiagonalBehaviour",
    "EndlessController", "EndOfGameController", "EndOfGameCutsceneController", "EnemyBulletBehaviour",
    "EnemyJumperBehaviour", "FinalBossBehaviour", "FinalBossBulletBehaviour", "FollowCameraBehaviour",
    "FollowObjectBehaviour", "ForceAreaBehaviour", "FrogSpecialBallBehaviour", "GfxApplyButton",
    "GfxResolutionButton", "GfxWindowModeButton", "HUDController", "HUDMenuBehaviour", "HelperBirdBehaviour",
    "HelperBirdPerchBehaviour", "InputHelper", "KillableEnemyBehaviour", "LevelButtonBehaviour",
    "LevelChangeTimerController", "LevelCompleteContinueButton", "LevelCompleteController",
    "LevelCompleteRestartButton", "LevelEndBehaviour", "LevelSelectButton", "LevelSelectController",
    "LevelSelectMinimizeButton", "LevelStartController", "LevelWarpBehaviour", "MagnetBehaviour",
    "MusicToggleBehaviour", "OrbitBehaviour", "OrbitingObjectBehaviour", "OscillatingBehaviour", "PanBehaviour",
    "ParticleDefSettings", "PauseMenuController", "PauseRestartBehaviour", "PauseResumeBehaviour",
    "PinballBouncerBehaviour", "PlatformBehaviour", "ProximityActivateBehaviour", "QuitButtonBehaviour",
    "ResetButtonBehaviour", "RotatingBehaviour", "SFXToggleBehaviour", "SecretRevealerBehaviour",
    "SecretRevealerController", "SeesawBehaviour", "SpeedPotionBehaviour", "SpikeGroupBehaviour", "SpringBehaviour",
    "TitleScreenController", "RuxPlayerBehaviour", "TrampolineBehaviour", "TurboToggleBehaviour",
    "UntoboPotionBehaviour", "WalkBehaviour", "WaterAreaBehaviour", "WebLinkButtonBehaviour",
    "WorldButtonBehaviour", "WorldLevelButtonBehaviour", "WorldSelectController",
    "WreckingBallControllerBehaviour"};

// Whether the game registers a class under the name: the registry makes a
// behaviour for registered names only.
bool IsRegistered(App::BehaviourRegistry const& registry, TestSupport::LevelFixture& fixture, std::string const& name)
{
    // The probe asks for a behaviour from a record with id 1 and no properties. Only whether the
    // result is null matters, and nothing here keeps the object.
    auto const data = TestSupport::MakeBehaviourData(AssetWriter::BehaviourRecord{1, name, {}});
    return registry.Create(1, data, &fixture.Level()) != nullptr;
}

} // namespace

// A behaviour class that exists must be used by the sample game. Names whose
// class has not landed yet are listed but do not fail the test, so it
// tightens as classes land.
TEST(BehaviourCoverageTest, EveryRegisteredBehaviourIsUsedBySomeSampleLevel)
{
    TestSupport::ResetGameEntries();
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    std::vector<std::string> const used = game.BehaviourNames();

    TestSupport::LevelFixture fixture;
    // A registry of the test's own, filled by RegisterGameBehaviours alone, so a name registered
    // only with the fixture level's registry does not count as registered here.
    App::BehaviourRegistry registry;
    App::RegisterGameBehaviours(registry);

    std::vector<std::string> unusedRegistered;
    std::vector<std::string> unusedUnbuilt;
    for (char const* name : BehaviourNames) {
        // The elements are std::string, so comparing them with a char const* compares text and not
        // addresses. Used names are skipped here, before the registry is probed, so behaviours are
        // created for unused names only.
        if (std::find(used.begin(), used.end(), name) != used.end()) {
            continue;
        }
        (IsRegistered(registry, fixture, name) ? unusedRegistered : unusedUnbuilt).push_back(name);
    }
    // This group is reported for information and has no say in the result.
    if (!unusedUnbuilt.empty()) {
        std::cout << "Behaviours no sample level uses, whose classes are not built yet:";
        for (auto const& name : unusedUnbuilt) {
            std::cout << " " << name;
        }
        std::cout << "\n";
    }
    // Only registered names decide the outcome. An unused name without a class is printed above
    // and passes; once its class is registered, the same name lands in this list and fails the
    // test until a level uses it.
    EXPECT_TRUE(unusedRegistered.empty()) << "registered behaviours no sample level uses: " << ::testing::PrintToString(unusedRegistered);
}

// A misspelt class name in the sample creates nothing at run time, silently:
// every name the sample uses must be one of the game's class names.
TEST(BehaviourCoverageTest, EveryBehaviourTheSampleNamesIsAGameClassName)
{
    Builder::SampleGame const game = Builder::LoadSampleGame(std::string(RUX_SOURCE_DIR) + "/media");
    for (std::string const& name : game.BehaviourNames()) {
        // An EXPECT lets the loop go on after a failure, so one run reports every unknown name.
        // The array holds char const* entries, but name is a std::string, so this too compares
        // text.
        EXPECT_NE(std::find(std::begin(BehaviourNames), std::end(BehaviourNames), name), std::end(BehaviourNames))
            << name;
    }
}
