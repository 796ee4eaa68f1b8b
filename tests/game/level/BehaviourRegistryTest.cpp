/*
 * Checks the registry that turns a class name in level data into a behaviour object. A factory is
 * registered under a name; Create takes the name from the behaviour data, finds the factory and
 * has it build an object from the id, the data and the level. The first tests use small classes
 * made here, to pin down the registry's own rules on names, replacement and ownership. The last
 * test fills a registry the way the game does and compares the exact class built under each listed
 * name.
 */
#include "game/level/BehaviourRegistry.h"
#include "game/objects/Behaviour.h"

#include "game/behaviours/GameBehaviours.h"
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

#include "util/Exceptions.h"

#include "support/LevelFixture.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace {

// A behaviour that does nothing but keep the level it was given, so a test can see what reached
// the constructor. The constructor takes id, data and level in this order because that is how the
// factory template builds a class: Register is told the class and nothing about its arguments.
class Walker : public App::Behaviour<App::IObject> {
public:
    // In level(level) the name outside the brackets is the member and the one inside is the
    // parameter. The base gets only the id and the data, so the pointer has to be stored here.
    Walker(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask* level)
        : Behaviour(id, data), level(level)
    {
    }
    // Borrowed, not owned, and null in the tests that create without a level. Walker never follows
    // it, which is what lets those tests pass nullptr. It is public so that a test can compare it
    // with the fixture's level.
    App::LevelTask* level;
};

// Plays a behaviour whose data is bad: its constructor fails whatever it is given. Creating one
// shows that an exception from a constructor comes out of the registry with its type intact. It
// also shows which factory answered, since a Walker under the same name would be built without
// complaint.
class Thrower : public App::Behaviour<App::IObject> {
public:
    // The level has no name because nothing reads it, but it has to stay in the signature, as the
    // factory passes it to this class just as it does to Walker.
    Thrower(std::uint64_t id, std::shared_ptr<App::BehaviourData const> const& data, App::LevelTask*)
        : Behaviour(id, data)
    {
        // The base part is complete by now and is destroyed as the exception leaves, so no
        // half-built object reaches the caller.
        throw ZUtil::InvalidDataException("bad properties");
    }
};

// Counts the factories alive, to see the registry let go of a replaced one.
struct CountedFactory : App::BehaviourFactory<Walker> {
    // The count follows the object's life, so a test can tell whether the registry still owns the
    // factory without looking inside it. Only this constructor counts: a copy would lower the
    // number when destroyed without ever having raised it, so the factory has to be made in place,
    // as make_shared does.
    CountedFactory() { ++alive; }
    // The override compiles only while the base class has a virtual destructor.
    ~CountedFactory() override { --alive; }
    // One number for the whole program, defined inside the class thanks to inline. It has to be
    // back at 0 when a test ends, or running that test again in the same process would begin with
    // a wrong count.
    static inline int alive = 0;
};

// Behaviour data with a class name and nothing else filled in. The name is what selects the
// factory. The id of the finished behaviour does not come from here but from Create's own first
// argument.
std::shared_ptr<App::BehaviourData const> Data(std::string const& className)
{
    return TestSupport::MakeBehaviourData({0, className, {}});
}

} // namespace

TEST(BehaviourRegistry, NamesMatchExactlyAndAnUnknownNameCreatesNothing)
{
    App::BehaviourRegistry registry;
    registry.Register<Walker>("WalkBehaviour");
    // The near misses differ in one way each: a small first letter, a space at the end, a letter
    // short, nothing at all, a letter too many. A lookup that ignored case, trimmed spaces or
    // compared only the beginning would find Walker for one of them. An unknown name gives null
    // and not an exception, so callers have to check the result.
    for (std::string const name : {"walkBehaviour", "WalkBehaviour ", "WalkBehaviou", "", "WalkBehaviourX"}) {
        EXPECT_EQ(registry.Create(1, Data(name), nullptr), nullptr) << '"' << name << '"';
    }
    // The same registry does build for the exact name, so the nulls above come from the names and
    // not from a failed registration. The cast would give null for an object of another class.
    auto made = std::dynamic_pointer_cast<Walker>(registry.Create(42, Data("WalkBehaviour"), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetId(), 42u);
    EXPECT_EQ(made->GetClassName(), "WalkBehaviour");
}

TEST(BehaviourRegistry, EveryCreateMakesANewBehaviourWithTheGivenIdDataAndLevel)
{
    TestSupport::LevelFixture fixture;
    fixture.Registry().Register<Walker>("WalkBehaviour");
    // Both behaviours are made from this one record, so what sets them apart can only come from
    // the other arguments.
    auto data = Data("WalkBehaviour");
    // The pointer that Create returns is a temporary and ends with this statement. The use count
    // below relies on that: 1 then means that neither the registry nor the factory kept a
    // reference to the object.
    auto first = std::dynamic_pointer_cast<Walker>(fixture.Registry().Create(8, data, &fixture.Level()));
    auto second = std::dynamic_pointer_cast<Walker>(fixture.Registry().Create(9, data, &fixture.Level()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both objects are alive here, so different addresses really mean two objects and not one
    // piece of memory used twice.
    EXPECT_NE(first, second);
    EXPECT_EQ(first.use_count(), 1); // the caller is the only owner
    EXPECT_EQ(second->GetId(), 9u);
    EXPECT_EQ(second->level, &fixture.Level());
}

TEST(BehaviourRegistry, ALaterRegistrationReplacesTheFactoryAndReleasesTheEarlierOne)
{
    App::BehaviourRegistry registry;
    // The temporary pointer is gone after this statement, so a count of 1 means that the registry
    // holds the factory. Registering Thrower under the same name must then drop the last reference
    // and bring the count to 0.
    registry.Register("Name", std::make_shared<CountedFactory>());
    EXPECT_EQ(CountedFactory::alive, 1);
    registry.Register<Thrower>("Name");
    EXPECT_EQ(CountedFactory::alive, 0);
    // Tells which factory is in place now: the earlier one would return a Walker, while the new
    // one lets the constructor's exception through.
    EXPECT_THROW(registry.Create(1, Data("Name"), nullptr), ZUtil::InvalidDataException);
}

TEST(BehaviourRegistry, EmptyDataIsRefused)
{
    App::BehaviourRegistry registry;
    // The registry is empty, so a name that is not found would give null. The exception shows that
    // missing data is treated as a caller's error instead. The check has to come before the
    // lookup, because the name is read from the data.
    EXPECT_THROW(registry.Create(1, nullptr, nullptr), ZUtil::ArgumentNullException);
}

// A wrong class under a right name would build the wrong behaviour from
// level data without a word: every one of the game's 90 names is checked.
TEST(BehaviourRegistry, TheGameRegistersEachBehaviourClassUnderItsOwnName)
{
    TestSupport::LevelFixture fixture;
    // The game's own registration function runs here, so the test sees the same pairs of name and
    // class that the game uses.
    App::RegisterGameBehaviours(fixture.Registry());
    // Holds type_index because a type_info cannot be copied into an array. typeid needs a complete
    // class, so the header of each class named here has to be included above. The order of the
    // rows does not matter, as each is looked up by name. The loop visits these rows and no
    // others: a newly registered behaviour is checked only once it has a row of its own.
    std::pair<char const*, std::type_index> const registrations[] = {
        {"AlternatorBlockBehaviour", typeid(App::AlternatorBlockBehaviour)},
        {"AlternatorSwitchBehaviour", typeid(App::AlternatorSwitchBehaviour)},
        {"AlternatorTimerSwitchBehaviour", typeid(App::AlternatorTimerSwitchBehaviour)},
        {"AlternatorTouchBlockBehaviour", typeid(App::AlternatorTouchBlockBehaviour)},
        {"AnimationToggleBehaviour", typeid(App::AnimationToggleBehaviour)},
        {"BackgroundBehaviour", typeid(App::BackgroundBehaviour)},
        {"BossActivateBehaviour", typeid(App::BossActivateBehaviour)},
        {"BoxGroupPhysicsBehaviour", typeid(App::BoxGroupPhysicsBehaviour)},
        {"BoxPhysicsBehaviour", typeid(App::BoxPhysicsBehaviour)},
        {"BreakableBehaviour", typeid(App::BreakableBehaviour)},
        {"BulletSource", typeid(App::BulletSource)},
        {"CheckpointBehaviour", typeid(App::CheckpointBehaviour)},
        {"CirclePhysicsBehaviour", typeid(App::CirclePhysicsBehaviour)},
        {"CoinGroupBehaviour", typeid(App::CoinGroupBehaviour)},
        {"CollectableSalamanderBehaviour", typeid(App::CollectableSalamanderBehaviour)},
        {"ControlSchemeButton", typeid(App::ControlSchemeButton)},
        {"ControlsKeyButton", typeid(App::ControlsKeyButton)},
        {"CrumblingPlatformBehaviour", typeid(App::CrumblingPlatformBehaviour)},
        {"CutsceneEndingController", typeid(App::CutsceneEndingController)},
        {"CutsceneMovieController", typeid(App::CutsceneMovieController)},
        {"DeadlyBehaviour", typeid(App::DeadlyBehaviour)},
        {"DeveloperCommentsController", typeid(App::DeveloperCommentsController)},
        {"DeveloperCommentsToggleBehaviour", typeid(App::DeveloperCommentsToggleBehaviour)},
        {"DiagonalBehaviour", typeid(App::DiagonalBehaviour)},
        {"EndlessController", typeid(App::EndlessController)},
        {"EndOfGameController", typeid(App::EndOfGameController)},
        {"EndOfGameCutsceneController", typeid(App::EndOfGameCutsceneController)},
        {"EnemyBulletBehaviour", typeid(App::EnemyBulletBehaviour)},
        {"EnemyJumperBehaviour", typeid(App::EnemyJumperBehaviour)},
        {"FinalBossBehaviour", typeid(App::FinalBossBehaviour)},
        {"FinalBossBulletBehaviour", typeid(App::FinalBossBulletBehaviour)},
        {"FollowCameraBehaviour", typeid(App::FollowCameraBehaviour)},
        {"FollowObjectBehaviour", typeid(App::FollowObjectBehaviour)},
        {"ForceAreaBehaviour", typeid(App::ForceAreaBehaviour)},
        {"FrogSpecialBallBehaviour", typeid(App::FrogSpecialBallBehaviour)},
        {"GfxApplyButton", typeid(App::GfxApplyButton)},
        {"GfxResolutionButton", typeid(App::GfxResolutionButton)},
        {"GfxWindowModeButton", typeid(App::GfxWindowModeButton)},
        {"HUDController", typeid(App::HUDController)},
        {"HUDMenuBehaviour", typeid(App::HUDMenuBehaviour)},
        {"HelperBirdBehaviour", typeid(App::HelperBirdBehaviour)},
        {"HelperBirdPerchBehaviour", typeid(App::HelperBirdPerchBehaviour)},
        {"InputHelper", typeid(App::InputHelper)},
        {"KillableEnemyBehaviour", typeid(App::KillableEnemyBehaviour)},
        {"LevelButtonBehaviour", typeid(App::LevelButtonBehaviour)},
        {"LevelChangeTimerController", typeid(App::LevelChangeTimerController)},
        {"LevelCompleteContinueButton", typeid(App::LevelCompleteContinueButton)},
        {"LevelCompleteController", typeid(App::LevelCompleteController)},
        {"LevelCompleteRestartButton", typeid(App::LevelCompleteRestartButton)},
        {"LevelEndBehaviour", typeid(App::LevelEndBehaviour)},
        {"LevelSelectButton", typeid(App::LevelSelectButton)},
        {"LevelSelectController", typeid(App::LevelSelectController)},
        {"LevelSelectMinimizeButton", typeid(App::LevelSelectMinimizeButton)},
        {"LevelStartController", typeid(App::LevelStartController)},
        {"LevelWarpBehaviour", typeid(App::LevelWarpBehaviour)},
        {"MagnetBehaviour", typeid(App::MagnetBehaviour)},
        {"MusicToggleBehaviour", typeid(App::MusicToggleBehaviour)},
        {"OrbitBehaviour", typeid(App::OrbitBehaviour)},
        {"OrbitingObjectBehaviour", typeid(App::OrbitingObjectBehaviour)},
        {"OscillatingBehaviour", typeid(App::OscillatingBehaviour)},
        {"PanBehaviour", typeid(App::PanBehaviour)},
        {"ParticleDefSettings", typeid(App::ParticleDefSettings)},
        {"PauseMenuController", typeid(App::PauseMenuController)},
        {"PauseRestartBehaviour", typeid(App::PauseRestartBehaviour)},
        {"PauseResumeBehaviour", typeid(App::PauseResumeBehaviour)},
        {"PinballBouncerBehaviour", typeid(App::PinballBouncerBehaviour)},
        {"PlatformBehaviour", typeid(App::PlatformBehaviour)},
        {"ProximityActivateBehaviour", typeid(App::ProximityActivateBehaviour)},
        {"QuitButtonBehaviour", typeid(App::QuitButtonBehaviour)},
        {"ResetButtonBehaviour", typeid(App::ResetButtonBehaviour)},
        {"RotatingBehaviour", typeid(App::RotatingBehaviour)},
        {"SFXToggleBehaviour", typeid(App::SFXToggleBehaviour)},
        {"SecretRevealerBehaviour", typeid(App::SecretRevealerBehaviour)},
        {"SecretRevealerController", typeid(App::SecretRevealerController)},
        {"SeesawBehaviour", typeid(App::SeesawBehaviour)},
        {"SpeedPotionBehaviour", typeid(App::SpeedPotionBehaviour)},
        {"SpikeGroupBehaviour", typeid(App::SpikeGroupBehaviour)},
        {"SpringBehaviour", typeid(App::SpringBehaviour)},
        {"TitleScreenController", typeid(App::TitleScreenController)},
        {"RuxPlayerBehaviour", typeid(App::RuxPlayerBehaviour)},
        {"TrampolineBehaviour", typeid(App::TrampolineBehaviour)},
        {"TurboToggleBehaviour", typeid(App::TurboToggleBehaviour)},
        {"UntoboPotionBehaviour", typeid(App::UntoboPotionBehaviour)},
        {"WalkBehaviour", typeid(App::WalkBehaviour)},
        {"WaterAreaBehaviour", typeid(App::WaterAreaBehaviour)},
        {"WebLinkButtonBehaviour", typeid(App::WebLinkButtonBehaviour)},
        {"WorldButtonBehaviour", typeid(App::WorldButtonBehaviour)},
        {"WorldLevelButtonBehaviour", typeid(App::WorldLevelButtonBehaviour)},
        {"WorldSelectController", typeid(App::WorldSelectController)},
        {"WreckingBallControllerBehaviour", typeid(App::WreckingBallControllerBehaviour)},
    };
    for (auto const& [name, type] : registrations) {
        // The data carries a name and no properties, so each listed class must be constructible
        // from that much. An exception here would end the test at that row. The object is released
        // at the end of each round, before the fixture and its level are destroyed.
        std::shared_ptr<App::IBehaviour> made = fixture.Registry().Create(1, Data(name), &fixture.Level());
        // Stops the test on null, because the next check follows the pointer.
        ASSERT_NE(made, nullptr) << name;
        // typeid applied to the object gives the class it was built as, not IBehaviour, so the
        // comparison is exact. A dynamic cast would also accept a class derived from the expected
        // one and miss a mix-up between the two.
        EXPECT_EQ(std::type_index(typeid(*made)), type) << name;
    }
}
