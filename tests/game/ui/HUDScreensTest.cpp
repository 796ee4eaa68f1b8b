// The HUD screen in a level read from files (anchors, counters, the switch
// countdown's items, the control scheme), the level start card, the pause
// menu's resume and quit, and the turbo and music toggles.

#include "MenuScene.h"

#include "util/SaveState.h"
#include "game/ui/ControlSchemeButton.h"
#include "game/ui/HUDController.h"
#include "game/ui/LevelStartController.h"
#include "game/ui/PauseButtons.h"
#include "game/ui/PauseMenuController.h"
#include "game/ui/QuitRequest.h"
#include "game/ui/SettingToggles.h"
#include "game/objects/Camera.h"
#include "persistence/PersistentData.h"

using namespace MenuTests;

namespace {

namespace Hud {
// These ids also appear as text in the behaviour properties below, such as "51" for coinText, "81"
// for initialFocus and "93" for caption. A number changed here has to be changed there too.
inline constexpr std::uint64_t Controller = 50, Coins = 51, Jumps = 52, SwitchTime = 53, SwitchIcon = 54,
                               SwitchBacking = 55, DPad = 56, LeftArrow = 57, Left = 58, Right = 59, TopLeft = 60,
                               RightArrow = 61;
inline constexpr std::uint64_t Card = 70, Stage = 71, Name = 72, Ready = 73, Lower = 74;
inline constexpr std::uint64_t Pause = 80, Resume = 81, Quit = 82;
inline constexpr std::uint64_t Turbo = 90, Music = 91, Scheme = 92, SchemeCaption = 93;
// An actor class with the scheme previews but for "dpadCentre".
inline constexpr std::uint64_t PreviewClass = 40;
// The d-pad's class: clips 1 "idle", 2 "left", 3 "right".
inline constexpr std::uint64_t DPadClass = 41;
} // namespace Hud

// A level 2000 units wide whose HUD layer (3) is designed for 400 by 280: the
// 480 by 320 view leaves a margin of (-40, -20).
LevelRecord HudLevel(std::uint64_t id, Props properties)
{
    using namespace Hud;
    // Layers are named by id in Place but by index in the record, so the HUD layer 3 is layers[2].
    LevelRecord level = Screen(id, std::move(properties));
    // Wider than the 480 unit view, so a camera can stand away from the left edge.
    level.width = 2000;
    // The margin is half the difference between design and view: (400 - 480) / 2 = -40 and (280 -
    // 320) / 2 = -20.
    level.layers[2].designSize[0] = 400;
    level.layers[2].designSize[1] = 280;
    Place(level,
          Object(Controller, App::ObjectType::Actor, ButtonClass, b2Vec2(200, 140), b2Vec2(8, 8),
                 {BehaviourRecord{1, "HUDController",
                                  {{"coinText", "51"}, {"jumpText", "52"}, {"switchTime", "53"},
                                   {"switchIcon", "54"}, {"switchBacking", "55"}, {"dpad", "56"},
                                   {"leftArrow", "57"}, {"rightArrow", "61"}}}}),
          3);
    Place(level, Text(Coins, b2Vec2(100, 260)), 3);
    Place(level, Text(Jumps, b2Vec2(200, 260)), 3);
    Place(level, Text(SwitchTime, b2Vec2(60, 200)), 3);
    Place(level, Object(SwitchIcon, App::ObjectType::Actor, ButtonClass, b2Vec2(20, 200), b2Vec2(16, 16)), 3);
    // The backing sits on the play layer, out of the anchors' reach.
    Place(level, Object(SwitchBacking, App::ObjectType::Actor, ButtonClass, b2Vec2(50, 200), b2Vec2(80, 24)), 1);
    // The d-pad starts on clip 1, "idle", which is the look it returns to when no direction is
    // held.
    Place(level, Object(DPad, App::ObjectType::Actor, DPadClass, b2Vec2(200, 40), b2Vec2(40, 40), {},
                        {{"defaultAnimation", "1"}}),
          3);
    // The arrows mirror each other in the 400 unit design, 30 from either side. Their toggle
    // behaviour gives them the "on" and "off" looks that the tests read.
    for (std::uint64_t arrow : {LeftArrow, RightArrow}) {
        Place(level,
              Object(arrow, App::ObjectType::Actor, ButtonClass, b2Vec2(arrow == LeftArrow ? 30 : 370, 30),
                     b2Vec2(20, 20), {BehaviourRecord{1, "AnimationToggleBehaviour", {}}}),
              3);
    }
    // Both sides are set on purpose, to show which one wins. With no vertical anchor its y stays
    // as recorded.
    Place(level, Object(Left, App::ObjectType::Actor, ButtonClass, b2Vec2(20, 100), b2Vec2(8, 8), {},
                        {{"anchorLeft", "1"}, {"anchorRight", "1"}}),
          3);
    // Carries both vertical anchors, again to show which one wins.
    Place(level, Object(Right, App::ObjectType::Actor, ButtonClass, b2Vec2(380, 100), b2Vec2(8, 8), {},
                        {{"anchorRight", "1"}, {"anchorBottom", "1"}, {"anchorTop", "1"}}),
          3);
    // The one object here anchored to both left and top, which is what HideLeftAndTopAnchors picks
    // out.
    Place(level, Object(TopLeft, App::ObjectType::Actor, ButtonClass, b2Vec2(20, 270), b2Vec2(8, 8), {},
                        {{"anchorLeft", "1"}, {"anchorTop", "1"}}),
          3);
    // The start card on layer 2.
    Place(level,
          Object(Card, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 300), b2Vec2(8, 8),
                 {BehaviourRecord{1, "LevelStartController", {{"stage", "71"}, {"stageName", "72"}, {"ready", "73"}}}}),
          2);
    Place(level, Text(Stage, b2Vec2(240, 250)), 2);
    Place(level, Text(Name, b2Vec2(240, 224)), 2);
    Place(level, Object(Ready, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 160), b2Vec2(100, 30)), 2);
    // The card's properties do not name this object. It shows that the split also moves other
    // things on the card's layer.
    Place(level, Object(Lower, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 100), b2Vec2(100, 30)), 2);
    // The pause menu on layer 4.
    Place(level, Object(Pause, App::ObjectType::Actor, ButtonClass, b2Vec2(240, 280), b2Vec2(8, 8),
                        {BehaviourRecord{1, "PauseMenuController", {{"initialFocus", "81"}}}}),
          4);
    // Named as the menu's initialFocus above.
    Place(level, Button(Resume, b2Vec2(240, 160), "PauseResumeBehaviour"), 4);
    Place(level, Button(Quit, b2Vec2(240, 100), "QuitButtonBehaviour"), 4);
    return level;
}

class HUDScreensTest : public MenuScene {
protected:
    void SetUp() override
    {
        // The quit request is global, so it is cleared before each test and again in TearDown. One
        // left standing would spoil the checks that nothing has been requested yet.
        App::ClearQuitRequest();
        Props properties = GameLevelProperties(2, 0, 0, 10, 15);
        properties["toboWorld"] = "2";
        properties["name"] = "Frosty Steps";
        AddLevel(HudLevel(11, properties));
        // The options level names this entry through its "music" property, which gives the music
        // toggle a track to stop and restart.
        project.music = {{5, "theme.ogg", {}}};
        LevelRecord options = Screen(20, {{"music", "5"}});
        Place(options, Button(Hud::Turbo, b2Vec2(100, 250), "TurboToggleBehaviour"));
        Place(options, Button(Hud::Music, b2Vec2(100, 150), "MusicToggleBehaviour"));
        Place(options, Object(Hud::Scheme, App::ObjectType::Actor, Hud::PreviewClass, b2Vec2(300, 250), b2Vec2(64, 32),
                              {BehaviourRecord{1, "ControlSchemeButton", {{"caption", "93"}}}}));
        Place(options, Text(Hud::SchemeCaption, b2Vec2(300, 200)));
        AssetWriter::AnimationSetRecord set;
        // Clip ids run from 1 in the order of the list, so "up" is 1 and "defaultHidden" is 7.
        std::uint64_t clipId = 1;
        for (char const* look : {"up", "down", "disabled", "default", "dpadLeft", "dpadRight", "defaultHidden"}) {
            set.clips.push_back(AssetWriter::AnimationClipRecord{clipId++, look, 10, {}, {}});
        }
        // The set is stored under the class id, which is how the actors of that class come to
        // their looks.
        AssetWriter::SaveAnimationSet(BundlePath(), Hud::PreviewClass, set);
        AssetWriter::AnimationSetRecord dpad;
        dpad.clips = {AssetWriter::AnimationClipRecord{1, "idle", 10, {}, {}},
                      AssetWriter::AnimationClipRecord{2, "left", 10, {}, {}},
                      AssetWriter::AnimationClipRecord{3, "right", 10, {}, {}}};
        AssetWriter::SaveAnimationSet(BundlePath(), Hud::DPadClass, dpad);
        AddLevel(options);
    }
    void TearDown() override { App::ClearQuitRequest(); }

    // Looks the controller up on each call, so the answer belongs to the level now running. A
    // pointer kept from before a Go would be the earlier level's.
    std::shared_ptr<App::HUDController> HudOf() { return BehaviourOf<App::HUDController>(Hud::Controller); }
    b2Vec2 At(std::uint64_t id) { return Find<App::IObject>(id)->GetPosition(); }
    // Reads the object's own flag, not its layer's: tests get true for HUD objects right after Go,
    // while the start card still hides the whole HUD layer. The id has to belong to a text or an
    // actor of the running level.
    bool Shown(std::uint64_t id)
    {
        if (auto text = Find<App::TextObject>(id)) {
            return text->IsVisible();
        }
        return Find<App::Actor>(id)->IsVisible();
    }
};

} // namespace

TEST_F(HUDScreensTest, AnchorsHoldTheHudAgainstTheRealScreensEdges)
{
    Open();
    Go(11);
    // Left wins over right, bottom over top.
    EXPECT_EQ(At(Hud::Left), b2Vec2(-20, 100));
    // Right adds the 40 unit margin, 380 + 40 = 420. Bottom takes off 20, 100 - 20 = 80, even
    // though anchorTop is set as well.
    EXPECT_EQ(At(Hud::Right), b2Vec2(420, 80));
    // Left gives 20 - 40 = -20 and top gives 270 + 20 = 290.
    EXPECT_EQ(At(Hud::TopLeft), b2Vec2(-20, 290));
    // A second layout starts again from the level's record.
    ZEngine::ScreenRect rect{0, 480, 0, 320};
    // The viewport is unchanged, so the positions must be too. A layout that started from the
    // current place would move Left on to -60.
    HudOf()->OnViewportChanged(rect, 1.0f);
    EXPECT_EQ(At(Hud::Left), b2Vec2(-20, 100));

    // Hides only what is anchored to both sides at once.
    HudOf()->HideLeftAndTopAnchors();
    EXPECT_FALSE(Shown(Hud::TopLeft));
    EXPECT_TRUE(Shown(Hud::Left)) << "anchored left only";
}

TEST_F(HUDScreensTest, CountersShowCoinsAndJumpsAgainstTheSmallerTarget)
{
    Open();
    Go(11);
    auto const hud = HudOf();
    hud->SetCoinCounter(4, 10);
    EXPECT_EQ(Find<App::TextObject>(Hud::Coins)->GetText(), "4 / 10");
    // The smaller target is shown whichever argument holds it: 15 out of 15 and 999 here, 7 out of
    // 999 and 7 below. The tag stands before the target, not before the count.
    hud->SetJumpCounter(12, 15, 999);
    EXPECT_EQ(Find<App::TextObject>(Hud::Jumps)->GetText(), "12 / |FFFF00|15");
    hud->SetJumpCounter(3, 999, 7);
    EXPECT_EQ(Find<App::TextObject>(Hud::Jumps)->GetText(), "3 / |FFFF00|7");
}

// The d-pad's x is -40 + 36 = -4 for scheme 1, the design's middle 200 for scheme 2, and 440 - 36
// = 404 for scheme 3; its y is -20 + 36 = 16. Values outside the known schemes, 5 and -1, behave
// like 0 and show the arrows. Scheme 4 shows neither control.
TEST_F(HUDScreensTest, ControlSchemePlacesTheDPadAndShowsTheArrowsOnlyForTheArrowScheme)
{
    struct Case {
        int stored;
        bool dpad;
        bool arrows;
        // Read only when the d-pad is shown; the other cases leave it at 0.
        float dpadX;
    };
    // The d-pad's inset is its half size plus 16: (36, 36); the margin is (-40, -20).
    for (Case const c : {Case{1, true, false, -4}, Case{2, true, false, 200}, Case{3, true, false, 404},
                         Case{0, false, true, 0}, Case{5, false, true, 0}, Case{-1, false, true, 0},
                         Case{4, false, false, 0}}) {
        SCOPED_TRACE(c.stored);
        // The project is opened once. Later cases enter the level again, which gives them a new
        // HUD.
        if (!m_Project) {
            Open();
        }
        // Stored before Go, because the HUD takes its scheme when the level opens.
        m_Project->GetPersistentData().SetInt("control-scheme", c.stored, App::OnConflict::KeepLocal, true);
        Go(11);
        EXPECT_EQ(HudOf()->IsDPadVisible(), c.dpad);
        EXPECT_EQ(Shown(Hud::DPad), c.dpad);
        EXPECT_EQ(Shown(Hud::LeftArrow), c.arrows);
        if (c.dpad) {
            EXPECT_EQ(At(Hud::DPad), b2Vec2(c.dpadX, 16));
        }
    }
}

TEST_F(HUDScreensTest, TheArrowsLightTheSideThePlayerMovesTowards)
{
    Open();
    Go(11);
    auto const hud = HudOf();
    struct Case {
        int direction;
        char const* left;
        char const* right;
    };
    // The order matters. Going from -1 straight to 1 shows that the arrow lit before goes dark
    // without a neutral step between, and the last case lights an arrow again after neutral.
    for (Case const c : {Case{-1, "on", "off"}, Case{1, "off", "on"}, Case{0, "off", "off"}, Case{1, "off", "on"}}) {
        hud->SetDPadDirection(c.direction);
        EXPECT_EQ(LookOf(Hud::LeftArrow), c.left) << c.direction;
        EXPECT_EQ(LookOf(Hud::RightArrow), c.right) << c.direction;
    }
}

TEST_F(HUDScreensTest, SwitchCountdownSlidesInShowsItsTimeAndParksOutOfSightAgain)
{
    Open();
    Go(11);
    auto const hud = HudOf();
    b2Vec2 const timeHome(60, 200);
    EXPECT_FALSE(Shown(Hud::SwitchTime)) << "parked until a timer starts";
    // Parked means 128 units left of home, here x = 60 - 128 = -68, and hidden as well.
    EXPECT_EQ(At(Hud::SwitchTime), timeHome + b2Vec2(-128, 0));

    hud->StartSwitchTimer(b2Vec2(300, 100), 2.5f);
    EXPECT_TRUE(Shown(Hud::SwitchTime));
    EXPECT_TRUE(Shown(Hud::SwitchIcon));
    EXPECT_TRUE(Shown(Hud::SwitchBacking));
    EXPECT_EQ(At(Hud::SwitchIcon), b2Vec2(300, 100)) << "the icon starts at the switch's place on the screen";
    Run(60); // slid in
    EXPECT_EQ(At(Hud::SwitchTime), timeHome);
    EXPECT_EQ(At(Hud::SwitchIcon), b2Vec2(20, 200));
    // 60 frames take 1 s from the 2.5 s. At 1.50 the text carries a colour tag, which the 3.00 of
    // the second countdown does not.
    EXPECT_EQ(Find<App::TextObject>(Hud::SwitchTime)->GetText(), "|FF5000|1.50");

    // 1.5 s are left, which is 90 frames, and the slide out takes 45 more. That makes 135, so 140
    // frames leave a few to spare.
    Run(140); // runs out, then slides out over 0.75 s
    EXPECT_FALSE(hud->IsSwitchActive());
    EXPECT_FALSE(Shown(Hud::SwitchTime));
    // The backing lies on the play layer but slides by the same 128 units as the items on the HUD
    // layer.
    EXPECT_NEAR(At(Hud::SwitchBacking).x, 50.0f - 128.0f, 1e-3f);

    // A second switch shows the items again.
    hud->StartSwitchTimer(b2Vec2(300, 100), 3.0f);
    // The items were hidden when the first countdown ended, so starting a timer has to show them
    // each time, not just once.
    EXPECT_TRUE(Shown(Hud::SwitchTime));
    EXPECT_EQ(Find<App::TextObject>(Hud::SwitchTime)->GetText(), "3.00");
}

TEST_F(HUDScreensTest, ParkedSwitchItemsKeepTheirHomesThroughEveryLayout)
{
    Open();
    Go(11);
    auto const hud = HudOf();
    ZEngine::ScreenRect rect{0, 480, 0, 320};
    // Repeated so that an error would add up. If a layout took the parked place for the home, x
    // would drop by another 128 on each pass.
    for (int layout = 0; layout < 3; ++layout) {
        hud->OnViewportChanged(rect, 1.0f);
        EXPECT_EQ(At(Hud::SwitchTime), b2Vec2(60 - 128, 200)) << "anchored layer, layout " << layout;
        // The anchors never put this item back to its record, because it is on the play layer. Its
        // home has to be remembered separately from where it stands now.
        EXPECT_EQ(At(Hud::SwitchBacking), b2Vec2(50 - 128, 200)) << "another layer, layout " << layout;
    }
    hud->StartSwitchTimer(b2Vec2(300, 100), 2.5f);
    Run(60);
    EXPECT_EQ(At(Hud::SwitchBacking), b2Vec2(50, 200)) << "slid in to its home";
    // The opposite case: with the countdown running, a layout must not park the item again.
    hud->OnViewportChanged(rect, 1.0f);
    EXPECT_EQ(At(Hud::SwitchBacking), b2Vec2(50, 200)) << "a layout during the countdown keeps it there";
}

TEST_F(HUDScreensTest, ASnapshotWithoutTheHudsRecordLeavesTheHudAsItIs)
{
    Open();
    Go(11);
    auto const hud = HudOf();
    hud->StartSwitchTimer(b2Vec2(0, 0), 3.0f);
    // Nothing has been saved into this state, so the scope holds no values for the HUD. The
    // restore must neither throw nor touch the 3 s countdown.
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    EXPECT_NO_THROW(hud->RestoreState(scope));
    EXPECT_TRUE(hud->IsSwitchActive());
    EXPECT_FLOAT_EQ(hud->GetSwitchTimeRemaining(), 3.0f);
}

TEST_F(HUDScreensTest, TheStartCardShowsTheStageAndHandsTheScreenBackToTheHud)
{
    Open();
    Go(11);
    auto const card = BehaviourOf<App::LevelStartController>(Hud::Card);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->IsActive());
    EXPECT_EQ(Find<App::TextObject>(Hud::Stage)->GetText(), "STAGE 3-2") << "world 2 is shown as 3";
    EXPECT_EQ(Find<App::TextObject>(Hud::Name)->GetText(), "Frosty Steps");
    // While the card is up the two layers trade places: the card's is visible and the HUD's
    // hidden. The end of this test checks the reverse.
    EXPECT_TRUE(Find<App::IObject>(Hud::Card)->GetLayer()->IsVisible());
    EXPECT_FALSE(Find<App::IObject>(Hud::Controller)->GetLayer()->IsVisible());

    // The pause menu stays shut while the card is up.
    PressKey("esc");
    EXPECT_FALSE(BehaviourOf<App::PauseMenuController>(Hud::Pause)->IsOpen());

    // A touch in the skip window jumps the clock to the hold.
    Run(40);
    ASSERT_GE(card->GetElapsed(), 0.45f);
    TouchDown(10, 10);
    // The touch needs a frame while it is down for the card to notice it.
    Run(1);
    TouchUp(10, 10);
    // The clock is set to 2.0 rather than run up to it; the frames stepped so far come to about
    // 0.7 s.
    EXPECT_FLOAT_EQ(card->GetElapsed(), 2.0f);
    EXPECT_EQ(At(Hud::Ready).x, 240.0f) << "the ready sign sits at the view's centre";
    Run(20); // into the split
    // The name at y = 224 goes up and the lower object at y = 100 goes down, so the two halves of
    // the card part.
    EXPECT_GT(At(Hud::Name).y, 224.0f) << "the name at the split line leaves upwards";
    EXPECT_LT(At(Hud::Lower).y, 100.0f);
    Run(20);
    // 40 frames after the hold the split is over, the card is inactive and the layers have been
    // swapped back.
    EXPECT_FALSE(card->IsActive());
    EXPECT_FALSE(Find<App::IObject>(Hud::Card)->GetLayer()->IsVisible());
    EXPECT_TRUE(Find<App::IObject>(Hud::Controller)->GetLayer()->IsVisible());
}

TEST_F(HUDScreensTest, TheStartCardShowsWorldsTwoToFourUnderTheirPlayerNumbers)
{
    // Indexed by the stored world: 2 is shown as 3, 3 as 4 and 4 as 2. Worlds 0, 1 and 5 keep
    // their numbers.
    int const shown[] = {0, 1, 3, 4, 2, 5};
    for (int world = 0; world <= 5; ++world) {
        EXPECT_EQ(App::LevelStartController::DisplayedWorld(world), shown[world]) << world;
    }
}

TEST_F(HUDScreensTest, ResumeClosesThePauseMenuWithItsSlideAndQuitAsksBeforeTheShellEnds)
{
    Open();
    Go(11);
    // The pause menu cannot open while the start card is active, so the card has to finish first.
    Run(200); // past the start card
    auto const menu = BehaviourOf<App::PauseMenuController>(Hud::Pause);
    menu->Open(false);
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_TRUE(Shown(Hud::Quit)) << "a desktop player sees the quit button";
    // The menu moves the button here from its recorded place at (240, 100), so later presses ask
    // At for its position instead of using the record's.
    EXPECT_EQ(At(Hud::Quit), b2Vec2(0 + 32 + 16, 320 - 16 - 16)) << "top-left corner of the view";

    Tap(240, 160);
    // The menu still counts as open during the slide. Only after the frames below does IsOpen turn
    // false and physics run again.
    EXPECT_TRUE(menu->IsClosing());
    Tap(240, 160); // a second press in the slide changes nothing
    Run(12);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_FALSE(Level().IsPhysicsPaused());
    EXPECT_FALSE(App::IsQuitRequested());

    // Quit asks first: No plays on, Yes ends the program.
    menu->Open(false);
    Tap(At(Hud::Quit).x, At(Hud::Quit).y);
    EXPECT_FALSE(App::IsQuitRequested()) << "not before the answer";
    // Stands in for the player's answer to the prompt. The press on Quit has only asked the
    // question.
    m_Project->RunPromptNoAction();
    Run(3);
    EXPECT_FALSE(App::IsQuitRequested());
    // No leaves the menu open, which is why Quit can be pressed again without opening it first.
    EXPECT_TRUE(menu->IsOpen());
    Tap(At(Hud::Quit).x, At(Hud::Quit).y);
    m_Project->RunPromptYesAction();
    EXPECT_TRUE(App::IsQuitRequested());
}

TEST_F(HUDScreensTest, TheQuitButtonOfAMenuFixedToTheScreenSitsInTheScreensCornerWhereverTheCameraStands)
{
    // Takes id 12 because SetUp has already used 11.
    LevelRecord level = HudLevel(12, GameLevelProperties(1, 0, 0, 10, 15));
    // Index 3 is layer 4, the pause menu's. With a parallax of 0 on both axes it does not scroll
    // with the camera.
    level.layers[3].parallax[0] = 0.0f;
    level.layers[3].parallax[1] = 0.0f;
    ObjectRecord& camera = level.objects[0].record;
    // Both x edges move by 900, so the camera shifts without changing its size. Its centre goes
    // from 240 to 1140, still within the 2000 unit level.
    camera.bounds[0] += 900;
    camera.bounds[2] += 900;
    AddLevel(level);
    Open();
    Go(12);
    // Makes sure the camera really stands away from the start; otherwise the check below would
    // pass without proving anything.
    ASSERT_GT(Level().GetActiveCamera()->GetPosition().x, 1000.0f);
    // The same place as with the camera at the start, because it is measured on the fixed layer
    // and not in the level.
    EXPECT_EQ(At(Hud::Quit), b2Vec2(0 + 32 + 16, 320 - 16 - 16));
}

TEST_F(HUDScreensTest, AfterARestoreTurboKeepsTheSnapshotsFlagAndMusicFollowsItsStoredSetting)
{
    Open();
    Go(20);
    auto const turbo = BehaviourOf<App::TurboToggleBehaviour>(Hud::Turbo);
    auto const music = BehaviourOf<App::MusicToggleBehaviour>(Hud::Music);
    EXPECT_FALSE(turbo->IsOn()) << "nothing stored: turbo off";
    EXPECT_TRUE(music->IsOn()) << "nothing stored: music on";

    App::SaveState state;
    // Two scopes in one state keep the records of the two toggles apart.
    App::SaveStateScope turboScope(&state, 1);
    App::SaveStateScope musicScope(&state, 2);
    // The snapshot holds turbo off and music on. The two taps then turn both round and store the
    // new values, so snapshot and stored setting disagree for each toggle.
    turbo->SaveState(turboScope);
    music->SaveState(musicScope);
    Tap(100, 250);
    Tap(100, 150);
    EXPECT_TRUE(turbo->IsOn());
    EXPECT_EQ(LookOf(Hud::Turbo), "upOn");
    EXPECT_FALSE(music->IsOn());
    EXPECT_EQ(LookOf(Hud::Music), "upOff");

    // The older snapshot: turbo takes its flag (off) whatever is stored and
    // keeps its looks; music follows the stored setting.
    turbo->RestoreState(turboScope);
    music->RestoreState(musicScope);
    // Turbo's flag and look now differ: the flag is the snapshot's "off", while the look still
    // shows the "on" from the tap.
    EXPECT_FALSE(turbo->IsOn());
    EXPECT_EQ(LookOf(Hud::Turbo), "upOn");
    // The snapshot said on, but the stored setting says off, and for music the stored setting
    // wins.
    EXPECT_FALSE(music->IsOn());
    EXPECT_EQ(LookOf(Hud::Music), "upOff");

    // Reading through a new dictionary shows that the values reached the documents folder. Each
    // default is the opposite of what is expected, so a missing key would fail the check. Turbo is
    // stored as on: the restore changed only the flag.
    CloseProject();
    App::PersistentData reopened(DocumentsPath());
    EXPECT_TRUE(reopened.GetBool("turbo-mode", false));
    EXPECT_FALSE(reopened.GetBool("music-enabled", true));
}

TEST_F(HUDScreensTest, TheControlSchemeButtonCyclesTheStoredSchemeAndShowsItsPreviewAndName)
{
    struct Case {
        int stored;
        int shown;
        int afterPress;
    };
    // Schemes run from 0 to 4, so a press on 4 goes round to 0. The stored 9 and -2 are outside
    // that range and are taken as 0, so a press leads to 1.
    for (Case const c : {Case{3, 3, 4}, Case{4, 4, 0}, Case{9, 0, 1}, Case{-2, 0, 1}}) {
        SCOPED_TRACE(c.stored);
        if (!m_Project) {
            Open();
        }
        // Stored before Go, since the button reads the scheme when its level starts. The button is
        // looked up after Go for the same reason: each entry makes a new one.
        m_Project->GetPersistentData().SetInt("control-scheme", c.stored, App::OnConflict::KeepLocal, true);
        Go(20);
        auto const button = BehaviourOf<App::ControlSchemeButton>(Hud::Scheme);
        EXPECT_EQ(button->GetScheme(), c.shown);
        EXPECT_EQ(Find<App::TextObject>(Hud::SchemeCaption)->GetText(), App::ControlSchemeButton::Label(c.shown));
        Tap(300, 250);
        EXPECT_EQ(button->GetScheme(), c.afterPress);
        // No scheme is -9, so a value that was never stored cannot match by accident.
        EXPECT_EQ(m_Project->GetPersistentData().GetInt("control-scheme", -9), c.afterPress);
    }
    // The last case left scheme 1 and its preview; a press to 2, whose
    // preview the actor lacks, keeps the last look it had.
    auto const actor = Find<App::Actor>(Hud::Scheme);
    EXPECT_EQ(Find<App::TextObject>(Hud::SchemeCaption)->GetText(), "D-Pad (Left)");
    // "dpadLeft" is the preview for scheme 1, and the preview class has a clip of that name.
    EXPECT_EQ(actor->GetCurrentAnimation(), actor->GetAnimationInstance("dpadLeft", "dpadLeft"));
    Tap(300, 250);
    EXPECT_EQ(Find<App::TextObject>(Hud::SchemeCaption)->GetText(), "D-Pad (Middle)");
    // The caption moves on to scheme 2 although there is no clip for it, and the actor must not be
    // left without an animation.
    EXPECT_NE(actor->GetCurrentAnimation(), nullptr);

    CloseProject();
    App::PersistentData reopened(DocumentsPath());
    EXPECT_EQ(reopened.GetInt("control-scheme", -9), 2);
}

TEST_F(HUDScreensTest, ALayoutWhileTheDPadLeansLeftKeepsItsNeutralLook)
{
    Open();
    // Scheme 1 is one that shows the d-pad.
    m_Project->GetPersistentData().SetInt("control-scheme", 1, App::OnConflict::KeepLocal, true);
    Go(11);
    auto const hud = HudOf();
    auto const dpad = Find<App::Actor>(Hud::DPad);
    // Taken before any direction is set, as the look to compare with at the end.
    auto const neutral = dpad->GetCurrentAnimation();
    ASSERT_NE(neutral, nullptr);
    hud->SetDPadDirection(-1);
    EXPECT_EQ(dpad->GetCurrentAnimation(), dpad->GetAnimationInstance("left", "left"));
    ZEngine::ScreenRect rect{0, 480, 0, 320};
    // The layout runs while the "left" clip is showing. If it took the current look as the neutral
    // one, letting go below would bring back "left".
    hud->OnViewportChanged(rect, 1.0f);
    hud->SetDPadDirection(0);
    EXPECT_EQ(dpad->GetCurrentAnimation(), neutral);
}

TEST_F(HUDScreensTest, TheMusicToggleStopsAndRestartsTheLevelsTrackAtOnce)
{
    Open();
    Go(20);
    // Opening the level may already have used the player, so each tap is measured against a count
    // taken just before it.
    int const stopsBefore = m_Music.stops;
    Tap(100, 150);
    EXPECT_GT(m_Music.stops, stopsBefore);
    std::size_t const playsBefore = m_Music.plays.size();
    Tap(100, 150);
    // Turning music on must start the track exactly once. The assert also guards the reads of the
    // last play below.
    ASSERT_EQ(m_Music.plays.size(), playsBefore + 1);
    EXPECT_NE(m_Music.plays.back().path.find("theme.ogg"), std::string::npos);
    EXPECT_EQ(m_Music.plays.back().loops, -1);
    EXPECT_TRUE(m_Project->GetPersistentData().GetBool("music-enabled", false));
}
