// A player's way through the menus, driven by keys and touches only, except
// the level's end, which is reported as the hero reports it.

#include "MenuScene.h"

#include "game/ui/LevelCompleteController.h"
#include "game/ui/PauseMenuController.h"
#include "game/level/LevelProgress.h"

using namespace MenuTests;

namespace {

// One long test plays through a small game: title, level select, level 11, pause menu, results,
// level 12 and back to the level select. Each step starts from the screen the step before has
// left, so the order matters and a failed arrival ends the test. What is stored on the way, such
// as the unlocked level 12 and the star, is checked on the second visit to level 10.
constexpr std::uint64_t Play = 5, Controller = 72, First = 81, Second = 82, Star = 94;

class NavigationTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord title = Screen(1);
        Place(title, Button(Play, b2Vec2(240, 100), "LevelButtonBehaviour", {{"level", "10"}, {"focusInitial", "1"}}));
        AddLevel(title);
        LevelRecord select = Screen(10, {{"world", "1"}});
        Place(select, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                             {BehaviourRecord{1, "LevelSelectController", {{"starClass", "24"}}}}),
              2);
        Place(select, Button(First, b2Vec2(100, 200), "LevelButtonBehaviour", {{"level", "11"}}), 2);
        Place(select, Button(Second, b2Vec2(180, 200), "LevelButtonBehaviour", {{"level", "12"}}), 2);
        Place(select, Object(Star, App::ObjectType::Actor, 24, b2Vec2(100, 240), b2Vec2(8, 8), {}, {{"level", "11"}}),
              2);
        AddLevel(select);
        AddLevel(GameLevel(11, GameLevelProperties(1, 12, 10, 3, 7)));
        // With 0 as its next level, level 12 ends the chain; the test leaves its results for level
        // select 10.
        AddLevel(GameLevel(12, GameLevelProperties(2, 0, 10, 3, 7)));
        // The start level makes Open bring up the title by itself, so the test waits with ArriveAt
        // and does not force a change with Go.
        project.properties["startLevel"] = "1";
    }

    // What the hero does at the level's end.
    void CompleteLevel(int coins, int jumps, bool salamander)
    {
        App::LevelProgress::RecordCompletion(Level(), coins, jumps, salamander, false);
        BehaviourOf<App::LevelCompleteController>(Ids::Results)
            ->ShowResults(coins, jumps, salamander, App::LevelProgress::ForCurrentLevel(Level()));
    }
    // Runs until the level is running, at most a second.
    bool ArriveAt(std::uint64_t level)
    {
        for (int i = 0; i < 60 && !IsRunning(level); ++i) {
            Run(1);
        }
        Run(3);
        return IsRunning(level);
    }
};

} // namespace

TEST_F(NavigationTest, TitleLevelSelectALevelPauseRestartResultsAndOn)
{
    Open();
    ASSERT_TRUE(ArriveAt(1));
    PressKey("x"); // Play has the focus
    ASSERT_TRUE(ArriveAt(10));
    EXPECT_FALSE(BehaviourOf<App::ButtonBaseBehaviour>(Second)->IsEnabled()) << "level 2 is locked";
    EXPECT_FALSE(Find<App::Actor>(Star)->IsVisible());

    Tap(100, 200);
    ASSERT_TRUE(ArriveAt(11));
    auto menu = BehaviourOf<App::PauseMenuController>(Ids::Pause);
    PressKey("esc");
    Run(10);
    EXPECT_TRUE(menu->IsOpen());
    PressKey("esc"); // resume
    Run(12);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(Level().IsPhysicsPaused());

    PressKey("esc");
    Run(10);
    PressKey("x"); // the restart button has the focus
    Run(60);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(Level().GetLayer(0)->IsPaused());

    // All 3 coins, the salamander and 6 jumps against a par of 7 make the run perfect. The jump
    // target then shows the stored 6 as BEST, not the par.
    CompleteLevel(3, 6, true);
    Run(130);
    EXPECT_EQ(Find<App::TextObject>(Ids::JumpTarget)->GetText(), "6");
    EXPECT_EQ(Find<App::TextObject>(Ids::JumpCaption)->GetText(), "BEST");
    PressKey("x"); // Continue has the focus
    ASSERT_TRUE(ArriveAt(12));

    // A run with 1 coin, 9 jumps and no salamander still counts as a win, but earns no star.
    CompleteLevel(1, 9, false);
    Run(130);
    PressKey("esc"); // back to the level select
    ASSERT_TRUE(ArriveAt(10));
    EXPECT_TRUE(BehaviourOf<App::ButtonBaseBehaviour>(Second)->IsEnabled());
    EXPECT_TRUE(Find<App::Actor>(Star)->IsVisible()) << "level 1 was perfect";
    // The key ends in the project's version property, 1.0; the two wins are levels 11 and 12.
    EXPECT_EQ(m_Project->GetPersistentData().GetInt("win-count-1.0", 0), 2);
}
