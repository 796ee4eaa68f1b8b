// World buttons, level buttons with their first-time level, the level
// select's way back, and their snapshots.

#include "MenuScene.h"

#include "game/ui/LevelButtons.h"
#include "game/ui/WorldButtons.h"
#include "game/ui/WorldSelectController.h"
#include "persistence/PersistentData.h"
#include "util/SaveState.h"


using namespace MenuTests;

namespace {

// Some of these ids come back in stored keys and log text, such as "level-button/8/first-done" and
// "Object 9".
constexpr std::uint64_t Map = 5, WorldThree = 6, NoLevel = 7, Intro = 8, Missing = 9, Back = 10;

class LevelButtonsTest : public MenuScene {
protected:
    void SetUp() override
    {
        // The level's own level select is 3. The back button below names level 5, so the test can
        // tell which of the two is followed.
        LevelRecord map = Screen(2, {{"levelSelect", "3"}});
        Place(map, Object(Map, App::ObjectType::Actor, ButtonClass, b2Vec2(10, 10), b2Vec2(8, 8),
                          {BehaviourRecord{1, "WorldSelectController", {}}}));
        Place(map, Button(WorldThree, b2Vec2(100, 200), "WorldButtonBehaviour",
                          {{"world", "3"}, {"level", "4"}, {"focusInitial", "1"}}));
        // Has no "level", and no level of world 2 is added here, so this button ends up disabled
        // with a level id of 0.
        Place(map, Button(NoLevel, b2Vec2(300, 200), "WorldLevelButtonBehaviour", {{"world", "2"}}));
        Place(map, Button(Intro, b2Vec2(100, 100), "LevelButtonBehaviour", {{"level", "4"}, {"firstTimeLevel", "5"}}));
        // No level 77 is added, so the first-time level is missing while level 4 exists.
        Place(map, Button(Missing, b2Vec2(300, 100), "LevelButtonBehaviour",
                          {{"level", "4"}, {"firstTimeLevel", "77"}}));
        Place(map, Button(Back, b2Vec2(200, 40), "LevelSelectButton", {{"level", "5"}}));
        AddLevel(map);
        AddLevel(Screen(3));
        AddLevel(Screen(4));
        AddLevel(Screen(5));
        // World three's one level, filed under its level select (4).
        AddLevel(Screen(11, GameLevelProperties(1, 0, 4, 5, 0)));
        Open();
        Go(2);
    }
};

} // namespace

TEST_F(LevelButtonsTest, AWorldButtonSelectsItsWorldWhileFocusedAndAPressOnTheSelectedWorldStartsItsLevel)
{
    // SetUp has already entered the map, so the test leaves it and comes back to make a new map
    // that reads the stored world.
    m_Project->GetPersistentData().SetInt("last-world", 3, App::OnConflict::KeepLocal, false);
    Go(3);
    Go(2);
    auto const map = BehaviourOf<App::WorldSelectController>(Map);
    EXPECT_EQ(map->GetCurrentPosition(), 4) << "the map opens on the last world, 3, which stands fourth";
    EXPECT_FALSE(BehaviourOf<App::WorldLevelButtonBehaviour>(NoLevel)->IsEnabled());
    EXPECT_EQ(BehaviourOf<App::WorldLevelButtonBehaviour>(NoLevel)->GetLevelId(), 0u);
    // Drops the focus first, so that a change of the map's position could only come from the tap.
    Input()->SetFocus(nullptr);
    Tap(300, 200);
    EXPECT_EQ(map->GetCurrentPosition(), 4) << "a disabled button takes no press";
    // The view has scrolled to the fourth position: the button is pressed by key.
    Input()->SetFocus(Find<App::Actor>(WorldThree));
    PressKey("x");
    Run(30);
    EXPECT_TRUE(IsRunning(4));
}

TEST_F(LevelButtonsTest, TheFirstPressOpensTheFirstTimeLevelOnceAndEveryLaterPressTheLevel)
{
    Tap(100, 100);
    Run(30);
    ASSERT_TRUE(IsRunning(5));
    // Coming back makes a new button, so what it knows of the first press has to come from the
    // stored flag.
    Go(2);
    Tap(100, 100);
    Run(30);
    EXPECT_TRUE(IsRunning(4));
    EXPECT_TRUE(m_Project->GetPersistentData().GetBool("level-button/8/first-done", false));
}

TEST_F(LevelButtonsTest, AFirstTimeLevelThatDoesNotExistIsSaidAtStartAndTheButtonOpensItsLevel)
{
    // The message is written when the map starts, and SetUp has started it once already. Leaving
    // first lets the second start happen while the output is captured.
    Go(3);
    testing::internal::CaptureStdout();
    Go(2);
    std::string const log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Object 9, LevelButtonBehaviour: \"firstTimeLevel\""), std::string::npos) << log;
    Tap(300, 100);
    Run(30);
    EXPECT_TRUE(IsRunning(4)) << "not a dead button";
    // Falling back to level 4 does not count as having shown the first-time level, so the flag
    // stays unset.
    EXPECT_FALSE(m_Project->GetPersistentData().GetBool("level-button/9/first-done", false));
}

TEST_F(LevelButtonsTest, TheLevelSelectButtonLeadsToTheLevelsOwnLevelSelect)
{
    EXPECT_EQ(BehaviourOf<App::LevelSelectButton>(Back)->GetLevel(), 3u);
    Tap(200, 40);
    Run(30);
    EXPECT_TRUE(IsRunning(3));
}

TEST_F(LevelButtonsTest, SnapshotsKeepTheLevelIdAsA64BitValueAndLeaveTheEnabledFlag)
{
    auto const world = BehaviourOf<App::WorldButtonBehaviour>(WorldThree);
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    world->SaveState(scope);
    EXPECT_EQ(scope.Get<std::uint64_t>(ZUtil::FourCC("lvId")), 4u);
    EXPECT_THROW(scope.Get<bool>(ZUtil::FourCC("enab")), std::exception) << "not part of a world button's snapshot";
    // Changed after the save. If the snapshot held the flag, the restore would turn the button on
    // again.
    world->SetEnabled(false);
    world->RestoreState(scope);
    EXPECT_FALSE(world->IsEnabled());
    EXPECT_EQ(world->GetLevelId(), 4u);

    // The same number stored as an int. Values are read back by their exact type, so the restore
    // throws instead of converting it.
    scope.Set(ZUtil::FourCC("lvId"), 4);
    EXPECT_THROW(world->RestoreState(scope), std::exception) << "an int is not a 64-bit id";
}
