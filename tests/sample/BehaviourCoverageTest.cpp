/*
 * Compares the behaviour class names used by the sample bundle with a hand-kept list, in both
 * directions. Both tests start from the same walk, which gathers the names from the project's
 * templates and from the objects of each loaded level into one set. One test goes from the list to
 * the set and fails for a registered class that the sample leaves out; the other goes from the set
 * to the list and fails for a name the list lacks. A new class therefore has to be added to the
 * list by hand before the first test looks at it.
 */
#include "SampleGameFixture.h"

#include "game/objects/BehaviourData.h"
#include "game/objects/IObject.h"
#include "game/objects/ObjectData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>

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

// Adds to the caller's set instead of returning a new one, so templates and levels accumulate in
// one place and a name carried by many objects is kept once.
void AddNames(App::ObjectData const& data, std::set<std::string>& names)
{
    for (auto const& behaviour : data.GetBehaviours()) {
        // The set holds its own std::string copies, so the names outlive the level they were read
        // from.
        names.insert(behaviour->GetClassName());
    }
}

// The built bundle, walked as the game reads it: the project's templates and
// every object of every level.
class BehaviourCoverageTest : public SampleTests::SampleGameFixture {
protected:
    // Loads every level in the table on each call, so a test should call it once and keep the
    // result, as both tests here do.
    std::set<std::string> NamesInBundle()
    {
        std::set<std::string> names;
        // A name on a template counts as used even when no level places that template.
        for (auto const& [id, data] : project->GetObjectTemplates()) {
            AddNames(*data, names);
        }
        for (auto const& [id, file] : project->GetLevelTable()) {
            std::shared_ptr<App::LevelTask> const level = Load(id);
            // Comes before the object walk, so that objects this call brings into the level's list
            // are counted too.
            level->StartPendingObjects();
            for (auto const& object : level->GetObjects()) {
                // An object may have no data, in which case it names no behaviours and is passed
                // over.
                if (App::ObjectData const* data = object->GetObjectData()) {
                    AddNames(*data, names);
                }
            }
        }
        return names;
    }
};

} // namespace

// A behaviour class that exists must be used by the sample game. Names whose
// class has not landed yet are listed but do not fail the test, so it
// tightens as classes land.
TEST_F(BehaviourCoverageTest, EveryRegisteredBehaviourIsUsedBySomeSampleLevel)
{
    std::set<std::string> const used = NamesInBundle();
    std::vector<std::string> unusedRegistered;
    std::vector<std::string> unusedUnbuilt;
    for (char const* name : BehaviourNames) {
        // Both branches of the conditional are the vectors themselves, not copies, so the push
        // lands in the chosen one. An unused name goes to the failing list if its class is
        // registered, otherwise to the list that is merely printed.
        if (!used.contains(name)) {
            (IsRegistered(name) ? unusedRegistered : unusedUnbuilt).push_back(name);
        }
    }
    if (!unusedUnbuilt.empty()) {
        std::cout << "Behaviours no sample level uses, whose classes are not built yet:";
        for (auto const& name : unusedUnbuilt) {
            std::cout << " " << name;
        }
        std::cout << "\n";
    }
    // Checked once after the loop, so a single failure lists all the missing names together.
    EXPECT_TRUE(unusedRegistered.empty()) << "registered behaviours no sample level uses: "
                                          << ::testing::PrintToString(unusedRegistered);
}

// A misspelt class name in the sample creates nothing at run time, silently:
// every name the sample uses must be one of the game's class names.
TEST_F(BehaviourCoverageTest, EveryBehaviourTheSampleNamesIsAGameClassName)
{
    for (std::string const& name : NamesInBundle()) {
        // Comparing with a std::string matches the text of the list's C strings, not their
        // addresses. EXPECT lets the loop go on, so one run reports each unknown name.
        EXPECT_NE(std::find(std::begin(BehaviourNames), std::end(BehaviourNames), name), std::end(BehaviourNames))
            << name;
    }
}
