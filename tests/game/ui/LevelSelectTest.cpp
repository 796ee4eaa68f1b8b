// The level-select screen: buttons locked and unlocked by stored progress,
// the focus column under the back and minimize buttons, the status icons and
// stars, the remembered world and the minimize slide.

#include "MenuScene.h"

#include "game/ui/LevelButtons.h"
#include "game/ui/LevelSelectController.h"
#include "game/objects/TextObject.h"
#include "persistence/PersistentData.h"

using namespace MenuTests;

namespace {

// The tests load a level-select screen, level 10, in a real project and check what a player can
// see and reach on it. The fixture writes the level files, opens the project, stores progress in
// its persistent data and then loads level 10, so buttons, icons and star start from that
// progress. The tests find objects by the ids below and act mostly through taps, keys and counted
// frames. An id has to be unique within its own level only, which is why level 16 can use Minimize
// and Controller again.
constexpr std::uint64_t Back = 70, Minimize = 71, Controller = 72, MinimizeCaption = 73;
constexpr std::uint64_t First = 81, Second = 82, Third = 83, Menu = 84;
constexpr std::uint64_t Salamander = 91, Diamond = 92, Shoe = 93, Star = 94, LockedSalamander = 95, Plain = 96;

class LevelSelectTest : public MenuScene {
protected:
    void SetUp() override
    {
        // Everything on this screen goes on layer 2, because minimizing moves the controller's
        // whole layer. The camera is on layer 1, so the view stays where it is.
        LevelRecord select = Screen(10, {{"world", "1"}});
        Place(select, Button(Back, b2Vec2(40, 40), "CountingButton", {{"focusInitial", "1"}}), 2);
        // Only the word for the folded panel is given; the word for the open panel is left to
        // DefaultHide.
        Place(select, Button(Minimize, b2Vec2(440, 40), "LevelSelectMinimizeButton",
                             {{"caption", "73"}, {"captionShow", "OPEN"}}),
              2);
        Place(select, Text(MinimizeCaption, b2Vec2(440, 40)), 2);
        // Properties carry ids as text: 70 and 71 repeat Back and Minimize and have to change with
        // those constants. Classes 21 to 24 are the ones the icons below are given.
        Place(select, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                             {BehaviourRecord{1, "LevelSelectController",
                                              {{"backButton", "70"}, {"minimizeButton", "71"},
                                               {"salamanderClass", "21"}, {"diamondClass", "22"},
                                               {"shoeClass", "23"}, {"starClass", "24"}}}}),
              2);
        // The middle of the screen is x 240, so the buttons at 100 and 180 are in the left half
        // and those at 300 and 380 in the right half.
        Place(select, Button(First, b2Vec2(100, 200), "LevelButtonBehaviour", {{"level", "11"}}), 2);
        Place(select, Button(Second, b2Vec2(180, 200), "LevelButtonBehaviour", {{"level", "12"}}), 2);
        Place(select, Button(Third, b2Vec2(300, 200), "LevelButtonBehaviour", {{"level", "14"}}), 2);
        Place(select, Button(Menu, b2Vec2(380, 200), "LevelButtonBehaviour", {{"level", "15"}}), 2);
        Place(select, Icon(Salamander, 21, 11), 2);
        Place(select, Icon(Diamond, 22, 11), 2);
        Place(select, Icon(Shoe, 23, 11), 2);
        Place(select, Icon(Star, 24, 11), 2);
        Place(select, Icon(LockedSalamander, 21, 12), 2);
        Place(select, Icon(Plain, 0, 12), 2);
        AddLevel(select);
        AddLevel(GameLevel(11, GameLevelProperties(1, 12, 10, 3, 7)));
        AddLevel(GameLevel(12, GameLevelProperties(2, 14, 10, 3, 7)));
        AddLevel(GameLevel(14, GameLevelProperties(3, 0, 10, 3, 7)));
        // Level 15 is a bare screen without the toboWorld and toboLevel properties of the levels
        // above, so the Menu button leads to something that is no game level.
        AddLevel(Screen(15));
        // A minimize button whose caption names nothing.
        LevelRecord unlabelled = Screen(16, {{"world", "1"}});
        Place(unlabelled, Button(Minimize, b2Vec2(440, 40), "LevelSelectMinimizeButton", {{"caption", "999"}}), 2);
        Place(unlabelled, Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                                 {BehaviourRecord{1, "LevelSelectController", {{"minimizeButton", "71"}}}}),
              2);
        AddLevel(unlabelled);
        Open();
        // Level 11 done perfectly, level 14 unlocked, level 12 locked.
        App::PersistentData& data = m_Project->GetPersistentData();
        // The finish is written straight to the store, so level 12, although next after level 11,
        // gets no unlocked entry. The 3 coins equal the level's maximum, and 5 jumps are within
        // its par of 7.
        data.SetBool("tobo-stats/11/finished", true, App::OnConflict::BoolOr, true);
        data.SetBool("tobo-stats/11/got-salamander", true, App::OnConflict::BoolOr, true);
        data.SetInt("tobo-stats/11/coin-count", 3, App::OnConflict::MaxInt, true);
        data.SetInt("tobo-stats/11/jump-count", 5, App::OnConflict::MinInt, true);
        data.SetBool("tobo-stats/14/unlocked", true, App::OnConflict::BoolOr, true);
        data.Commit();
        // The screen is loaded after the commit because it has to start from this progress; loaded
        // earlier, it would have found level 14 still locked.
        Go(10);
    }

    // The class says which kind of icon it is, the level property whose progress it shows. Centres
    // are one unit apart (id 91 gives x 111, id 92 gives 112), so the icons overlap; a test that
    // taps one would need other positions.
    static ObjectRecord Icon(std::uint64_t id, std::uint64_t classId, std::uint64_t level)
    {
        return Object(id, App::ObjectType::Actor, classId, b2Vec2(20 + static_cast<float>(id), 280), b2Vec2(8, 8), {},
                      {{"level", std::to_string(level)}});
    }
    std::shared_ptr<App::ButtonBaseBehaviour> ButtonOf(std::uint64_t id)
    {
        return BehaviourOf<App::ButtonBaseBehaviour>(id);
    }
};

} // namespace

TEST_F(LevelSelectTest, ButtonsOfLockedLevelsAreDisabledAndOthersKeepTheirOwnState)
{
    EXPECT_TRUE(ButtonOf(First)->IsEnabled()) << "world 1 level 1 is always open";
    EXPECT_FALSE(ButtonOf(Second)->IsEnabled());
    EXPECT_EQ(LookOf(Second), "disabled");
    EXPECT_TRUE(ButtonOf(Third)->IsEnabled());
    EXPECT_TRUE(ButtonOf(Menu)->IsEnabled()) << "not a game level: its own start decides";
    // Half a second is enough for a change to show, as the tap on Third proves with the same wait;
    // a locked button that reacted would be noticed.
    Tap(180, 200);
    Run(30);
    EXPECT_TRUE(IsRunning(10));
    Tap(300, 200);
    Run(30);
    EXPECT_TRUE(IsRunning(14));
}

TEST_F(LevelSelectTest, LevelButtonsFormAColumnUnderTheAnchorOfTheirHalf)
{
    auto const actor = [this](std::uint64_t id) { return Find<App::Actor>(id); };
    EXPECT_EQ(ButtonOf(First)->GetFocusUp(), actor(Back));
    EXPECT_EQ(ButtonOf(First)->GetFocusDown(), actor(Back));
    EXPECT_EQ(ButtonOf(Second)->GetFocusUp(), actor(Back));
    // Back can lead down to one button only: First at x 100 is further out than Second at 180.
    EXPECT_EQ(ButtonOf(Back)->GetFocusDown(), actor(First)) << "the outermost on the left";
    EXPECT_EQ(ButtonOf(Back)->GetFocusUp(), actor(First));
    EXPECT_EQ(ButtonOf(Third)->GetFocusUp(), actor(Minimize));
    // Menu at x 380 is further out than Third at 300, but it is passed over because it takes no
    // part in the column.
    EXPECT_EQ(ButtonOf(Minimize)->GetFocusDown(), actor(Third));
    EXPECT_EQ(ButtonOf(Menu)->GetFocusUp(), nullptr) << "not a game level: no links";

    // Back is marked focusInitial, so the keys start from it.
    PressKey("down");
    EXPECT_EQ(Input()->GetFocus(), actor(First));
    PressKey("up");
    EXPECT_EQ(Input()->GetFocus(), actor(Back));
}

TEST_F(LevelSelectTest, IconsAndStarsShowTheStoredProgressOfUnlockedLevels)
{
    EXPECT_EQ(LookOf(Salamander), "on");
    EXPECT_EQ(LookOf(Diamond), "on");
    EXPECT_EQ(LookOf(Shoe), "on") << "the par is beaten; the level has no best-jumps mark";
    EXPECT_TRUE(Find<App::Actor>(Star)->IsVisible());
    EXPECT_FALSE(Find<App::Actor>(LockedSalamander)->IsVisible()) << "level 12 is locked";
    EXPECT_TRUE(Find<App::Actor>(Plain)->IsVisible()) << "class 0 is no icon class";

    // The star has been turning since the level started, so only the difference counts: 60 frames
    // are one second, at 2.25 degrees a frame.
    float const before = Find<App::Actor>(Star)->GetAngle();
    Run(60);
    EXPECT_NEAR(Find<App::Actor>(Star)->GetAngle() - before, -135.0f * 3.1415927f / 180.0f, 1e-3f);
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::LevelSelect));
}

TEST_F(LevelSelectTest, TheWorldIsRememberedAndTheMinimizeButtonSlidesThePanelAwayAndBack)
{
    CloseProject();
    {
        // The inner block closes this second store before the project opens the same documents
        // again. The default of 0 cannot pass for the stored 1.
        App::PersistentData reopened(DocumentsPath());
        EXPECT_EQ(reopened.GetInt("last-world", 0), 1) << "committed at start";
    }
    Open();
    Go(10);
    auto const controller = BehaviourOf<App::LevelSelectController>(Controller);
    auto const layer = Find<App::Actor>(Controller)->GetLayer();
    Tap(440, 40);
    Run(20);
    // The way is 640, twice the screen's height, and the comparison is exact: the slide has to end
    // on its target, not near it.
    EXPECT_EQ(layer->GetOffset(), b2Vec2(0, -640));
    Tap(440, 40 - 640); // the button went with its layer
    Run(5);
    // The tap has already started the way back, so the first call turns the panel towards folded
    // and the second towards open again.
    controller->ToggleMinimized(); // reverse mid-slide
    controller->ToggleMinimized();
    Run(20);
    EXPECT_EQ(layer->GetOffset(), b2Vec2(0, 0));
}

// The plate says what its next press does: HIDE while the panel shows, the
// level's word (or SHOW) while it is folded away.
TEST_F(LevelSelectTest, TheMinimizeButtonsCaptionSaysWhatItsNextPressDoes)
{
    auto const caption = Find<App::TextObject>(MinimizeCaption);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->GetText(), App::LevelSelectMinimizeButton::DefaultHide);
    Tap(440, 40);
    // There is no wait before this check: the word changes with the press, not when the slide
    // ends.
    EXPECT_EQ(caption->GetText(), "OPEN");
    // The next tap aims at the button's folded place, so the slide has to be over first.
    Run(20);
    Tap(440, 40 - 640);
    EXPECT_EQ(caption->GetText(), App::LevelSelectMinimizeButton::DefaultHide);

    // The capture surrounds the load because the message about the missing caption object is
    // expected while level 16 starts.
    testing::internal::CaptureStdout();
    Go(16);
    std::string const log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("\"caption\""), std::string::npos) << log;
    // Level 16 has its own layer, which has not moved, so the button is at its first position
    // again.
    Tap(440, 40);
    EXPECT_TRUE(BehaviourOf<App::LevelSelectController>(Controller)->IsMinimized()) << "the button works without words";
}
