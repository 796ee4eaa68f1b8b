// The menu button base: touches with their margin, slides and several
// fingers, moving and hidden buttons, "accept" and "cancel", the focus graph
// one step a frame, also by the arrows after a rebinding, and the looks a
// restore leaves.

#include "MenuScene.h"

#include "game/input/InputBinding.h"
#include "support/SoundVoices.h"
#include "util/SaveState.h"

#include <algorithm>
#include <vector>

using namespace MenuTests;

namespace {

// Buttons A (id 5) at (100, 100) and B (id 6) at (300, 100), each 64 by 32:
// A's box is 68..132 by 84..116. A starts with the focus; left and right link them.
class ButtonBaseTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord level = Screen(2);
        Place(level, Button(5, b2Vec2(100, 100), "CountingButton", {{"focusInitial", "1"}, {"focusRight", "6"}}));
        // As the cancel button, B can be pressed by "esc" while the focus is on A or nowhere.
        Place(level, Button(6, b2Vec2(300, 100), "CountingButton", {{"focusLeft", "5"}, {"cancelButton", "1"}}));
        AddLevel(level);
        Open();
        Go(2);
        a = BehaviourOf<CountingButton>(5);
        b = BehaviourOf<CountingButton>(6);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_TRUE(a && b);
    }

    std::shared_ptr<CountingButton> a;
    std::shared_ptr<CountingButton> b;
};

// One touch from where it goes down to where it is released, with the number of presses it should
// give.
struct TouchCase {
    char const* what;
    b2Vec2 down;
    b2Vec2 up;
    int presses;
};

} // namespace

TEST_F(ButtonBaseTest, ATouchFiresWhenItBeganOnTheButtonAndEndsWithinEightUnitsOfIt)
{
    // The margin includes its limit: the right edge is 100 + 32 = 132, so 140 still fires and
    // 140.01 does not. It counts at the start of a touch too: the lower edge is 84, and 84 - 8 =
    // 76 is accepted.
    TouchCase const cases[] = {
        {"inside", {100, 100}, {100, 100}, 1},
        {"released 8 beyond the right edge", {100, 100}, {140, 100}, 1},
        {"released 8.01 beyond the right edge", {100, 100}, {140.01f, 100}, 0},
        {"begun 8 below the lower edge", {100, 76}, {100, 100}, 1},
        {"begun outside, slid on", {200, 100}, {100, 100}, 0},
        {"begun inside, slid off and released outside", {100, 100}, {200, 100}, 0},
    };
    for (TouchCase const& c : cases) {
        // The same button serves all the cases, so the count starts again for each.
        a->presses = 0;
        TouchDown(c.down.x, c.down.y);
        // A frame runs after each step, so the button sees the touch go down, move and end one
        // after the other.
        Run(1);
        TouchMove(c.up.x, c.up.y);
        Run(1);
        TouchUp(c.up.x, c.up.y);
        Run(1);
        EXPECT_EQ(a->presses, c.presses) << c.what;
        // Back to "up" each time, so no case hands a held button to the next one.
        EXPECT_EQ(LookOf(5), "up") << c.what;
    }
}

TEST_F(ButtonBaseTest, AFingerThatSlidesOffStopsHoldingAndHoldsAgainWhenItSlidesBack)
{
    TouchDown(100, 100);
    Run(1);
    EXPECT_EQ(LookOf(5), "down");
    // 200 is well past the margin's end at 140. The button lets go, but the finger still counts as
    // one that began on it, unlike a finger that slides on from outside.
    TouchMove(200, 100);
    Run(1);
    EXPECT_EQ(LookOf(5), "up");
    TouchMove(110, 100);
    Run(1);
    EXPECT_EQ(LookOf(5), "down");
    TouchUp(110, 100);
    Run(1);
    // Sliding off and back neither fires by itself nor adds a second press.
    EXPECT_EQ(a->presses, 1);
}

TEST_F(ButtonBaseTest, WithTwoFingersOnlyTheLastReleaseFiresAndOnlyOnce)
{
    TouchDown(100, 100, 1);
    TouchDown(110, 100, 2);
    Run(1);
    // The second finger is still on the button, so this release must neither fire nor raise it.
    TouchUp(100, 100, 1);
    Run(1);
    EXPECT_EQ(a->presses, 0);
    EXPECT_EQ(LookOf(5), "down");
    TouchUp(110, 100, 2);
    // The extra frame would show a release that fires twice.
    Run(2);
    EXPECT_EQ(a->presses, 1);
}

TEST_F(ButtonBaseTest, AButtonMovingMoreThanATenthOfAPixelAFrameDropsItsPresses)
{
    auto actor = Find<App::Actor>(5);
    TouchDown(100, 100);
    Run(1);
    // The limit applies to one frame's movement: 0.09 stays under 0.1, and the 0.2 below goes over
    // it. The box shifts by just 0.29 in all, so the finger at x 100 stays well inside and the
    // movement alone drops the press.
    actor->SetPosition(actor->GetPosition() + b2Vec2(0.09f, 0));
    Run(1);
    EXPECT_EQ(LookOf(5), "down") << "a tenth of a pixel or less keeps the press";
    actor->SetPosition(actor->GetPosition() + b2Vec2(0.2f, 0));
    Run(1);
    EXPECT_EQ(LookOf(5), "up") << "0.2 drops it";
    // The finger was still over the button, but a dropped press is not taken up again, so the
    // release fires nothing.
    TouchUp(100, 100);
    Run(1);
    EXPECT_EQ(a->presses, 0);
}

TEST_F(ButtonBaseTest, HiddenPausedOrDisabledButtonsTakeNoPresses)
{
    auto actor = Find<App::Actor>(5);
    // Each obstacle is lifted before the next is set, so every tap is blocked by one cause alone.
    actor->SetVisible(false);
    Tap(100, 100);
    actor->SetVisible(true);
    actor->GetLayer()->PushPaused(true);
    Tap(100, 100);
    actor->GetLayer()->PopPaused();
    a->SetEnabled(false);
    EXPECT_EQ(LookOf(5), "disabled");
    Tap(100, 100);
    // A has the focus from the start, so "x" would press it if it were enabled.
    PressKey("x");
    EXPECT_EQ(a->presses, 0);
    a->SetEnabled(true);
    Tap(100, 100);
    // Exactly one: the button works again, and the earlier taps were not kept for later.
    EXPECT_EQ(a->presses, 1);
}

TEST_F(ButtonBaseTest, AcceptPressesTheFocusedButtonAndCancelTheCancelButtonWhereverTheFocusIs)
{
    ASSERT_EQ(Input()->GetFocus(), Find<App::Actor>(5));
    KeyDown("x");
    Run(1);
    EXPECT_EQ(LookOf(5), "down");
    KeyUp("x");
    Run(1);
    EXPECT_EQ(a->presses, 1);
    EXPECT_EQ(b->presses, 0);

    PressKey("esc");
    EXPECT_EQ(b->presses, 1) << "B is a cancel button";
    // The cancel button must answer without relying on a focused button to pass the key on.
    Input()->SetFocus(nullptr);
    PressKey("esc");
    EXPECT_EQ(b->presses, 2) << "with no focus at all";
}

TEST_F(ButtonBaseTest, AnAcceptBegunOnAnotherButtonDoesNotFireWhenTheFocusMovesHereFirst)
{
    Input()->SetFocus(Find<App::Actor>(6));
    KeyDown("x");
    Run(1);
    // The key went down on B and comes up on A. A did not see the hold begin and B no longer has
    // the focus, so neither fires.
    Input()->SetFocus(Find<App::Actor>(5));
    Run(1);
    KeyUp("x");
    Run(2);
    EXPECT_EQ(a->presses, 0);
    EXPECT_EQ(b->presses, 0);
}

TEST_F(ButtonBaseTest, TheFocusMovesOneStepAFrameAndADisabledButtonStillPassesItOn)
{
    a->SetEnabled(false);
    KeyDown("rght");
    Run(1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(6)) << "A's right neighbour; B's left leads back, but not this frame";
    KeyUp("rght");
    Run(1);
    PressKey("left");
    // A is still disabled, so it passes the focus on and can also receive it.
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(5));
}

TEST_F(ButtonBaseTest, ADirectionIsIgnoredWhileAPerpendicularOneIsHeld)
{
    // A has no neighbour above or below, so the focus could leave it just by the step to the
    // right. Staying on A therefore shows that this step was blocked.
    KeyDown("up");
    Run(1);
    KeyDown("rght");
    Run(1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(5));
    // Both keys are let go for a frame, so the second half starts with nothing held.
    KeyUp("up");
    KeyUp("rght");
    Run(1);
    KeyDown("rght");
    KeyDown("down");
    Run(1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(5)) << "pressed together, each blocks the other";
}

// The arrows cannot be captured, so a player who rebinds steering would
// otherwise have no way left to move the focus with them.
TEST_F(ButtonBaseTest, TheArrowsMoveTheFocusAfterTheDirectionsAreRebound)
{
    auto& keyboard = *m_Engine.GetBufferedKeyboardInput();
    // Replaces the binding in slot 0 of left and right, so these inputs now answer to "a" and "d"
    // in place of what was there.
    Input()->GetLeft().SetBinding(0, std::make_unique<App::InputVectorKey>(keyboard, Key("a")));
    Input()->GetRight().SetBinding(0, std::make_unique<App::InputVectorKey>(keyboard, Key("d")));
    PressKey("rght");
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(6));
    // Held rather than tapped, so that the steering input can be checked while the arrow is down.
    KeyDown("left");
    Run(1);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(5));
    EXPECT_FALSE(Input()->GetLeft().IsDown()) << "the arrow no longer steers";
    KeyUp("left");
    Run(1);
    PressKey("d");
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(6)) << "the rebound key moves it too";
}

TEST_F(ButtonBaseTest, ARestoredButtonShowsTheLookOfItsRestoredState)
{
    App::SaveState state;
    App::SaveStateScope scope(&state, 1);
    // A is saved enabled and restored over a disabled state; B below goes the other way. No frame
    // runs between a restore and the check of the look, so the restore itself has to set it.
    a->SaveState(scope);
    a->SetEnabled(false);
    EXPECT_EQ(LookOf(5), "disabled");
    a->RestoreState(scope);
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_EQ(LookOf(5), "up");
    // A has already been restored, so B can save into the same scope.
    b->SetEnabled(false);
    b->SaveState(scope);
    b->SetEnabled(true);
    b->RestoreState(scope);
    EXPECT_EQ(LookOf(6), "disabled");
}

// In level data id 0 means none, even when a record carries id 0: a button
// that names no neighbour keeps the focus whichever way the player steps.
class NoNeighbourTest : public MenuScene {};

TEST_F(NoNeighbourTest, ARecordWithIdZeroIsNoButtonsNeighbour)
{
    LevelRecord level = Screen(3);
    Place(level, Button(5, b2Vec2(100, 100), "CountingButton", {{"focusInitial", "1"}}));
    // If a missing neighbour were looked up as id 0, this button would be found and would take the
    // focus.
    Place(level, Button(0, b2Vec2(300, 100), "CountingButton"));
    AddLevel(level);
    Open();
    Go(3);
    // Without an actor under id 0 the loop below would pass without testing anything.
    ASSERT_NE(Find<App::Actor>(0), nullptr) << "the level keeps the record with id 0";
    for (char const* key : {"left", "rght", "up", "down"}) {
        PressKey(key);
        EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(5)) << key;
    }
}

// A button's "sound" is heard at each press, where the button shows on the
// screen: the camera looks at x 1000 to 1480 of a wide level, A (id 5) stands
// on the level's plane at x 1100, B (id 6) on a layer pinned to the screen at
// x 300 (so on the screen over the level's x 1300), and C (id 7) names no sound.
class ButtonSoundTest : public MenuScene {
protected:
    // Given both to the loaded sample and to the search for voices, so the rate marks which voices
    // are the press sound.
    static constexpr int PressRate = 9000;

    void SetUp() override
    {
        LevelRecord level = Screen(4);
        level.width = 1920;
        // Zero parallax keeps this layer still on the screen while the camera moves; B is placed
        // on it below, as layer 3.
        level.layers[2].parallax[0] = level.layers[2].parallax[1] = 0.0f;
        // The camera's centre at 1240 with 240 on either side gives the view from 1000 to 1480.
        level.objects.front().record =
            Object(1, App::ObjectType::Camera, 0, b2Vec2(1240, 160), b2Vec2(2, 2));
        Props const sound{{"sound", "press"}};
        Props a = sound;
        a.insert({{"focusInitial", "1"}, {"focusRight", "7"}});
        Props b = sound;
        b.insert({"cancelButton", "1"});
        Place(level, Button(5, b2Vec2(1100, 100), "CountingButton", a));
        Place(level, Button(6, b2Vec2(300, 100), "CountingButton", b), 3);
        Place(level, Button(7, b2Vec2(1200, 100), "CountingButton", {{"focusLeft", "5"}}));
        AddLevel(level);
        Open();
        // The sample is loaded before the level is entered, under the name that A and B carry in
        // their "sound" property.
        TestSupport::LoadMarkedSample(*m_Engine.GetSoundManager(), "press", (m_Bundle.Path() / "press.wav").string(),
                                      PressRate);
        Go(4);
    }

    std::vector<b2Vec2> Heard() const { return TestSupport::VoicesPlaying(m_Engine.GetSoundManager(), PressRate); }
    // Accepts the point anywhere in the list, so the order of the voices does not matter, and
    // allows a small rounding error.
    static bool HeardAt(std::vector<b2Vec2> const& heard, b2Vec2 const& point)
    {
        return std::any_of(heard.begin(), heard.end(), [&](b2Vec2 const& p) { return (p - point).Length() < 0.01f; });
    }
};

TEST_F(ButtonSoundTest, APressPlaysTheButtonsSoundOnceWhereTheButtonShowsOnTheScreen)
{
    KeyDown("x");
    Run(1);
    EXPECT_TRUE(Heard().empty()) << "a hold is not a press";
    KeyUp("x");
    Run(1);
    ASSERT_EQ(BehaviourOf<CountingButton>(5)->presses, 1);
    std::vector<b2Vec2> heard = Heard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(HeardAt(heard, b2Vec2(1100, 100))) << heard[0].x << ", " << heard[0].y;

    PressKey("esc");
    ASSERT_EQ(BehaviourOf<CountingButton>(6)->presses, 1);
    heard = Heard();
    // A's sound is still playing and is counted too. B's should be at the view's left edge plus
    // its place on the screen, 1000 + 300 = 1300.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(HeardAt(heard, b2Vec2(1300, 100)))
        << "the pinned button is heard over the level's point it shows on, not at its own x 300";

    // "esc" left the focus on A, so one step to the right reaches C. Its press count shows that
    // the press did happen, so an unchanged number of voices means silence.
    PressKey("rght");
    PressKey("x");
    EXPECT_EQ(BehaviourOf<CountingButton>(7)->presses, 1);
    EXPECT_EQ(Heard().size(), 2u) << "a button without a sound is silent";
}
