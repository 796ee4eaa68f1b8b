// The world select screen: where it opens, dragging and flicking the strip,
// following the menu focus, and which buttons and icons progress lights.

#include "MenuScene.h"

#include "engine/core/Engine.h"
#include "game/objects/Camera.h"
#include "game/ui/WorldButtons.h"
#include "game/ui/WorldSelectController.h"
#include "persistence/PersistentData.h"
#include "services/PlatformBridges.h"

#include <cmath>

using namespace MenuTests;

namespace {

// The map is 960 wide: position p stands at 480 + (p - 1) * 224.
constexpr std::uint64_t MapLevel = 2, WorldOneSelect = 3, WorldTwoSelect = 4, EmptySelect = 5, Boss = 6;
// These are object ids within the map level and may equal level ids: Map and EmptySelect are both
// 5. In the button properties "level" names a level, while "focusLeft" and "focusRight" name
// objects.
constexpr std::uint64_t Map = 5, WorldOne = 6, WorldTwo = 7, WorldThree = 8, Nameless = 9, BossButton = 10,
                        Back = 11, Social = 12, OtherSocial = 13;
// SetUp passes the same three numbers to the controller as strings; an icon is recognised by its
// class.
constexpr std::uint64_t SalamanderClass = 20, DiamondClass = 21, ShoeClass = 22;
// Icons: a salamander, a diamond and a shoe for world one, and a salamander for world two.
constexpr std::uint64_t OneSalamander = 30, OneDiamond = 31, OneShoe = 32, TwoSalamander = 33, EmptySalamander = 34;
// World one's two game levels, world two's one and the boss level.
constexpr std::uint64_t LevelOneOne = 41, LevelOneTwo = 42, LevelTwoOne = 51, BossLevel = 61;

// Positions count from 1, and the strip runs from 0 to 6: position 0 stands at 256, position 3 at
// 928 and position 6 at 1600, past the map's own width.
constexpr float MapX(int position) { return 480.0f + static_cast<float>(position - 1) * 224.0f; }

// An icon belongs to a world through the id of that world's level select, not through a world
// number. The x only keeps the icons apart.
ObjectRecord Icon(std::uint64_t id, std::uint64_t classId, std::uint64_t levelSelect, float x)
{
    return Object(id, App::ObjectType::Actor, classId, b2Vec2(x, 40), b2Vec2(16, 16), {},
                  {{"level", std::to_string(levelSelect)}});
}

// The map level carries a controller, a button for most positions and icons tied to level selects,
// and a handful of game levels supply the progress they show. Progress is read when the map opens,
// so tests store values first and then call OpenMap. Dragging goes through raw pointer events on
// the engine and takes effect over the following frames; the checks compare the controller's
// position with the camera's x. Opened links are caught in launches.
class WorldSelectControllerTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord map = Screen(MapLevel);
        map.width = 960;
        Place(map, Object(Map, App::ObjectType::Actor, ButtonClass, b2Vec2(10, 10), b2Vec2(8, 8),
                          {BehaviourRecord{1, "WorldSelectController",
                                           {{"salamanderClass", "20"}, {"diamondClass", "21"}, {"shoeClass", "22"},
                                            {"backButton", "11"}, {"facebookButton", "12"},
                                            {"twitterButton", "13"}}}}));
        // Buttons sit high on the strip, the finger drags low.
        Place(map, Button(WorldOne, b2Vec2(MapX(1), 250), "WorldButtonBehaviour",
                          {{"world", "1"}, {"level", "3"}, {"focusRight", "7"}}));
        // World numbers are not positions: world 2 stands third, world 3 fourth and world 4
        // second, so the x values follow the position.
        Place(map, Button(WorldTwo, b2Vec2(MapX(3), 250), "WorldButtonBehaviour",
                          {{"world", "2"}, {"level", "4"}, {"focusLeft", "6"}, {"focusRight", "8"}}));
        Place(map, Button(WorldThree, b2Vec2(MapX(4), 250), "WorldButtonBehaviour",
                          {{"world", "3"}, {"level", "5"}, {"focusLeft", "7"}}));
        // Without a "world" property this button gives the controller no position to register it
        // under, though it stands at position 5 and shares the level select of world one.
        Place(map, Button(Nameless, b2Vec2(MapX(5), 250), "WorldButtonBehaviour", {{"level", "3"}}));
        // World 4 is a single level, so its button names the level itself instead of a level
        // select.
        Place(map, Button(BossButton, b2Vec2(MapX(2), 250), "WorldLevelButtonBehaviour",
                          {{"world", "4"}, {"level", "61"}}));
        Place(map, Button(Back, b2Vec2(40, 300), "CountingButton"));
        Place(map, Button(Social, b2Vec2(120, 300), "WebLinkButtonBehaviour", {{"url", "file:///etc/passwd"}}));
        Place(map, Button(OtherSocial, b2Vec2(200, 300), "WebLinkButtonBehaviour", {{"url", "https://example.org/"}}));
        Place(map, Icon(OneSalamander, SalamanderClass, WorldOneSelect, 100));
        Place(map, Icon(OneDiamond, DiamondClass, WorldOneSelect, 120));
        Place(map, Icon(OneShoe, ShoeClass, WorldOneSelect, 140));
        Place(map, Icon(TwoSalamander, SalamanderClass, WorldTwoSelect, 160));
        Place(map, Icon(EmptySalamander, SalamanderClass, EmptySelect, 180));
        AddLevel(map);
        for (std::uint64_t select : {WorldOneSelect, WorldTwoSelect, EmptySelect}) {
            AddLevel(Screen(select));
        }
        // World one gets two levels, 41 leading on to 42, each with 10 coins and a par of 20. The
        // separate best of 8 lets the tests tell a met par from a beaten best.
        for (int number : {1, 2}) {
            Props one = GameLevelProperties(number, number == 1 ? LevelOneTwo : 0, WorldOneSelect, 10, 20);
            one["toboJumpBest"] = "8";
            AddLevel(Screen(number == 1 ? LevelOneOne : LevelOneTwo, one));
        }
        Props two = GameLevelProperties(1, 0, WorldTwoSelect, 10, 20);
        // The property helper takes no world number, so it is set afterwards to file the level
        // under world two.
        two["toboWorld"] = "2";
        AddLevel(Screen(LevelTwoOne, two));
        Props boss = GameLevelProperties(1, 0, 0, 0, 0);
        boss["toboWorld"] = "4";
        AddLevel(Screen(BossLevel, boss));
        // Links are recorded instead of started, and true reports a successful launch. The lambda
        // captures this fixture, so TearDown has to remove it before the fixture is gone.
        App::SetUrlLauncher([this](std::vector<std::string> const& argv) {
            launches.push_back(argv);
            return true;
        });
        Open();
    }
    void TearDown() override { App::SetUrlLauncher(nullptr); }

    App::PersistentData& Data() { return m_Project->GetPersistentData(); }
    void SetStat(std::uint64_t level, std::string const& key, int value)
    {
        Data().SetInt("tobo-stats/" + std::to_string(level) + "/" + key, value, App::OnConflict::KeepLocal, false);
    }
    void Unlock(std::uint64_t level)
    {
        Data().SetBool("tobo-stats/" + std::to_string(level) + "/unlocked", true, App::OnConflict::KeepLocal, false);
    }
    // Opens the map afresh, so that it reads the stored progress.
    App::WorldSelectController& OpenMap()
    {
        // When the map is already running, another level is entered first, so that the next Go
        // builds a new controller that reads the stored values.
        if (IsRunning(MapLevel)) {
            Go(EmptySelect);
        }
        Go(MapLevel);
        // The reference belongs to the running level. A later OpenMap replaces that level, so
        // callers must then use the newly returned one.
        return *BehaviourOf<App::WorldSelectController>(Map);
    }
    float CameraX() { return Level().GetActiveCamera()->GetPosition().x; }
    // Screen touches low on the screen, away from every button.
    void Down(float x) { m_Engine.PointerPressed(1, x, 300, 0); }
    void Move(float x) { m_Engine.PointerMoved(1, x, 300, 0); }
    void Up(float x) { m_Engine.PointerReleased(1, x, 300, 0); }
    // Puts the finger down at 400 and drags it `distance` screen pixels to the
    // left (past the 5 pixel start), holding it for `frames` frames in all.
    void Drag(float distance, int frames)
    {
        // For a distance of 112 the finger goes from 400 to 394, which passes the 5 pixel start
        // and puts the anchor at 395, then to 283, which reads as 112. Negative distances mirror
        // this to the right. The finger stays down, so the caller must release it at the same x,
        // 400 - 5 - distance.
        Down(400);
        Run(1);
        float const sign = distance < 0 ? -1.0f : 1.0f;
        Move(400 - sign * 6);
        Run(1);
        // The anchor moved 5 towards the finger: the drag now reads 1.
        Move(400 - 5 * sign - distance);
        // Two frames are already spent above, and at least one must follow the last move for it to
        // be seen, so a drag lasts three frames or more.
        Run(std::max(frames - 2, 1));
    }

    std::vector<std::vector<std::string>> launches;
};

} // namespace

TEST_F(WorldSelectControllerTest, TheMapOpensOnTheLastWorldThroughTheWorldTableClampedToTheStrip)
{
    struct Case {
        std::optional<int> stored;
        int position;
    };
    // The case without a stored value has to come first, because later ones leave "last-world"
    // behind. Worlds 2, 3 and 4 go to positions 3, 4 and 2; 99 and -7 are clamped to the ends, 6
    // and 0.
    for (Case const c : {Case{std::nullopt, 1}, Case{3, 4}, Case{4, 2}, Case{2, 3}, Case{6, 6}, Case{99, 6},
                         Case{-7, 0}}) {
        if (c.stored) {
            Data().SetInt("last-world", *c.stored, App::OnConflict::KeepLocal, false);
        }
        App::WorldSelectController& map = OpenMap();
        EXPECT_EQ(map.GetCurrentPosition(), c.position) << "stored " << c.stored.value_or(0);
        EXPECT_FLOAT_EQ(CameraX(), MapX(c.position)) << "the view starts on the world, without scrolling";
        EXPECT_FLOAT_EQ(Level().GetActiveCamera()->GetPosition().y, 160.0f);
    }
}

TEST_F(WorldSelectControllerTest, ADragReleasedAtHalfASpacingMovesOneWorldAndLessSnapsBackUnlessFlicked)
{
    App::WorldSelectController& map = OpenMap();
    // The spacing is 224, so 112 is exactly half. Twenty frames take 0.33 s, too long for a flick,
    // which leaves the rounding alone to decide: 0.5 becomes 1.
    Drag(112, 20);
    EXPECT_TRUE(map.IsDragging());
    EXPECT_FLOAT_EQ(CameraX(), MapX(1) + 112) << "the view follows the finger";
    Up(400 - 5 - 112);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 2) << "half a spacing rounds away from zero";

    Drag(0.49f * 224, 20);
    Up(400 - 5 - 0.49f * 224);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 2) << "a slow short drag snaps back";

    // Five frames are about 0.08 s, within the flick limit. The distance of 109.76 still rounds to
    // no step, so the move to position 3 comes from the flick alone.
    Drag(0.49f * 224, 5);
    Up(400 - 5 - 0.49f * 224);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 3) << "the same drag within 0.2 s flicks one world on";

    Drag(-0.3f * 224, 3);
    Up(400 + 5 + 0.3f * 224);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 2) << "a flick to the right goes back one world";

    Run(30);
    EXPECT_FLOAT_EQ(CameraX(), MapX(2));
}

TEST_F(WorldSelectControllerTest, ATouchThatMovesFiveScreenPixelsOrLessNeverDrags)
{
    App::WorldSelectController& map = OpenMap();
    Down(400);
    Run(1);
    // Exactly 5 pixels: the start needs more than that, so this pins the limit itself.
    Move(395);
    Run(3);
    EXPECT_FALSE(map.IsDragging());
    Up(395);
    Run(3);
    EXPECT_EQ(map.GetCurrentPosition(), 1);
    EXPECT_FLOAT_EQ(CameraX(), MapX(1));
}

TEST_F(WorldSelectControllerTest, APointerHeldOverFromTheScreenBeforeNeitherDragsNorSnaps)
{
    Go(EmptySelect);
    Down(400);
    Run(1);
    Go(MapLevel);
    App::WorldSelectController& map = *BehaviourOf<App::WorldSelectController>(Map);
    // Twenty pixels would start a drag if the press had begun on this screen. It began on the one
    // before, so neither this move nor the release may count.
    Move(380);
    Run(30);
    EXPECT_FALSE(map.IsDragging());
    EXPECT_FLOAT_EQ(CameraX(), MapX(1)) << "the strip stays put";
    Up(380);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(WorldOne)) << "the focus stays on the world";

    Drag(112, 20);
    Up(400 - 5 - 112);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 2) << "the next press drags as ever";
}

TEST_F(WorldSelectControllerTest, DragsAndFlicksStopAtTheEndsAndTheViewGivesLessGroundBeyondThem)
{
    App::WorldSelectController& map = OpenMap();
    // Five spacings lead from position 1 straight to the last one, 6.
    Drag(5 * 224, 20);
    Up(400 - 5 - 5 * 224);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 6);
    Drag(2 * 224, 20);
    float const band = CameraX() - MapX(6);
    EXPECT_GT(band, 0.0f);
    // The finger is 448 past the end, yet the view gives only 50 * ln(9.96), about 115.
    EXPECT_NEAR(band, 50.0f * std::log1p(0.02f * 448.0f), 0.01f) << "rubber band past the right end";
    Up(400 - 5 - 2 * 224);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 6);
    Drag(30, 3);
    Up(400 - 5 - 30);
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 6) << "a flick past the end stays on it";

    Data().SetInt("last-world", 0, App::OnConflict::KeepLocal, false);
    // A new reference, since reopening the map has replaced the controller behind the first one.
    App::WorldSelectController& left = OpenMap();
    Drag(-30, 3);
    Up(400 + 5 + 30);
    Run(1);
    EXPECT_EQ(left.GetCurrentPosition(), 0);
    // At the left end the formula is mirrored: 100 beyond 256 gives 50 * ln(3), about 55, so the
    // view stops near 201.
    EXPECT_FLOAT_EQ(App::WorldSelectController::RubberBand(MapX(0) - 100, MapX(0), MapX(6)),
                    MapX(0) - 50.0f * std::log1p(2.0f));
}

TEST_F(WorldSelectControllerTest, TheViewScrollsAt2048PixelsASecondAndStandsStillWhilePaused)
{
    App::WorldSelectController& map = OpenMap();
    map.SelectWorld(6);
    Run(1);
    // One frame of 1/60 s moves the view by about 34.1.
    EXPECT_NEAR(CameraX(), MapX(1) + 2048.0f / 60.0f, 0.01f);
    Run(1, 0.0f);
    EXPECT_NEAR(CameraX(), MapX(1) + 2048.0f / 60.0f, 0.01f) << "zero delta";
    // The whole way is 5 * 224 = 1120, or roughly 0.55 s at this speed, so 60 frames are ample and
    // the view must stop exactly on the position.
    Run(60);
    EXPECT_FLOAT_EQ(CameraX(), MapX(6));
    EXPECT_EQ(App::GetScreenKind(), static_cast<int>(App::ScreenKind::WorldSelect));
}

TEST_F(WorldSelectControllerTest, ACameraWithZoomZeroIsDraggedOneToOneWithoutDividingByIt)
{
    App::WorldSelectController& map = OpenMap();
    // The second argument sets the zoom to 0. Converting a drag by dividing through it would give
    // an infinite or undefined camera position, which the isfinite checks would catch.
    Level().GetActiveCamera()->OnViewportChanged(m_Engine.GetScreenRect(), 0.0f);
    Drag(112, 20);
    EXPECT_TRUE(std::isfinite(CameraX()));
    Up(400 - 5 - 112);
    Run(1);
    // The half spacing still moves one world on, so one screen pixel counted as one map unit.
    EXPECT_EQ(map.GetCurrentPosition(), 2);
    EXPECT_TRUE(std::isfinite(CameraX()));
}

TEST_F(WorldSelectControllerTest, TheFocusFollowsTheWorldButtonsAndTheBackAndLinkButtonsLeadToTheLastOne)
{
    // Unlocked before the map opens, so that the second world's button is enabled when the focus
    // moves there.
    Unlock(LevelTwoOne);
    App::WorldSelectController& map = OpenMap();
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(WorldOne)) << "the button of the opening position";
    PressKey("rght");
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(WorldTwo));
    // The controller notices the new focus in its update, so the position follows one frame later.
    // It goes from 1 to 3 because the focus link leads past position 2.
    Run(1);
    EXPECT_EQ(map.GetCurrentPosition(), 3) << "world 2 stands third";
    auto const back = BehaviourOf<App::ButtonBaseBehaviour>(Back);
    // The links back to the strip are rewritten as the selection moves: down from the back button
    // and up from both link buttons now lead to the world last focused.
    EXPECT_EQ(back->GetFocusDown(), Find<App::Actor>(WorldTwo));
    EXPECT_EQ(BehaviourOf<App::ButtonBaseBehaviour>(Social)->GetFocusUp(), Find<App::Actor>(WorldTwo));
    EXPECT_EQ(BehaviourOf<App::ButtonBaseBehaviour>(OtherSocial)->GetFocusUp(), Find<App::Actor>(WorldTwo));

    map.SelectWorld(5);
    EXPECT_EQ(Input()->GetFocus(), nullptr) << "the nameless button is never registered";
    // The boss button takes the focus at its position just as the world buttons do, though it is
    // of another class.
    map.SelectWorld(2);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(BossButton));
}

TEST_F(WorldSelectControllerTest, AWorldButtonIsEnabledOnlyWhileItsWorldHasAnUnlockedLevel)
{
    OpenMap();
    EXPECT_TRUE(BehaviourOf<App::WorldButtonBehaviour>(WorldOne)->IsEnabled()) << "its first level is always open";
    EXPECT_FALSE(BehaviourOf<App::WorldButtonBehaviour>(WorldTwo)->IsEnabled());
    EXPECT_FALSE(BehaviourOf<App::WorldButtonBehaviour>(WorldThree)->IsEnabled()) << "no game level is filed there";
    EXPECT_TRUE(BehaviourOf<App::WorldButtonBehaviour>(Nameless)->IsEnabled())
        << "set up by its world's progress, though never registered";
    EXPECT_FALSE(BehaviourOf<App::WorldLevelButtonBehaviour>(BossButton)->IsEnabled());

    // Two worlds are unlocked at once, then the map is reopened, since the buttons of the running
    // map were set up from the earlier progress.
    Unlock(LevelTwoOne);
    Unlock(BossLevel);
    OpenMap();
    EXPECT_TRUE(BehaviourOf<App::WorldButtonBehaviour>(WorldTwo)->IsEnabled());
    EXPECT_TRUE(BehaviourOf<App::WorldLevelButtonBehaviour>(BossButton)->IsEnabled());
}

TEST_F(WorldSelectControllerTest, IconsShowWhenTheWorldHasAnUnlockedLevelAndLightWhenEveryLevelEarnedThem)
{
    OpenMap();
    EXPECT_TRUE(Find<App::Actor>(OneSalamander)->IsVisible());
    EXPECT_EQ(LookOf(OneSalamander), "") << "untouched without every salamander";
    EXPECT_FALSE(Find<App::Actor>(TwoSalamander)->IsVisible()) << "world two is locked";
    EXPECT_FALSE(Find<App::Actor>(EmptySalamander)->IsVisible());
    EXPECT_EQ(LookOf(EmptySalamander), "on") << "an empty world meets every condition, hidden";

    // These values sit exactly on the limits: 10 of 10 coins, and 20 jumps for a par of 20.
    for (std::uint64_t level : {LevelOneOne, LevelOneTwo}) {
        SetStat(level, "got-salamander", 1);
        SetStat(level, "coin-count", 10);
        SetStat(level, "jump-count", 20);
    }
    // One level without its salamander is enough to keep the world's icon dark, while the diamond
    // and the shoe light independently of it.
    SetStat(LevelOneTwo, "got-salamander", 0);
    OpenMap();
    EXPECT_EQ(LookOf(OneSalamander), "") << "one level of the world still lacks it";
    EXPECT_EQ(LookOf(OneDiamond), "on");
    EXPECT_EQ(LookOf(OneShoe), "on") << "par met, best not";

    SetStat(LevelOneTwo, "got-salamander", 1);
    // Five jumps beat the best of 8 in both levels, which raises the shoe from "on" to "best".
    SetStat(LevelOneOne, "jump-count", 5);
    SetStat(LevelOneTwo, "jump-count", 5);
    OpenMap();
    EXPECT_EQ(LookOf(OneSalamander), "on");
    EXPECT_EQ(LookOf(OneShoe), "best");
}

TEST_F(WorldSelectControllerTest, APressOnAnotherWorldScrollsThereAndOnTheSelectedOneOpensItsLevel)
{
    Unlock(LevelTwoOne);
    App::WorldSelectController& map = OpenMap();
    // The map opened on position 1, so the focused button is not yet the selected world. The first
    // press therefore only selects position 3, and the second, on the same button, opens level
    // select 4.
    Input()->SetFocus(Find<App::Actor>(WorldTwo));
    PressKey("x");
    EXPECT_EQ(map.GetCurrentPosition(), 3);
    EXPECT_TRUE(IsRunning(MapLevel));
    PressKey("x");
    Run(30);
    EXPECT_TRUE(IsRunning(WorldTwoSelect));
}

TEST_F(WorldSelectControllerTest, ALinkButtonOpensOnlyHttpAddresses)
{
    OpenMap();
    // Enabled by hand so that the press reaches the button's action; on a disabled button the
    // absence of a launch would say nothing about the address.
    BehaviourOf<App::ButtonBaseBehaviour>(Social)->SetEnabled(true);
    for (std::uint64_t button : {Social, OtherSocial}) {
        Input()->SetFocus(Find<App::Actor>(button));
        PressKey("x");
    }
    // Two presses give one launch, and its address is that of the second button. The address is
    // passed as an argument of its own, not as part of a command line.
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", "https://example.org/"}));
}
