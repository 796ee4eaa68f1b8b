/*
 * Exercises input actions from raw key, button and axis events up to the bindings kept in the
 * persistent dictionary. A test sends events to the buffered inputs, asks the action within the
 * same frame, and calls EndFrame to make that frame the previous one. Captures are checked twice:
 * on the action that made them, and on a new action built after the dictionary was reopened, since
 * an action reads its stored bindings when it is made. The last tests do the same for the whole
 * ActionSet and for actions without any inputs.
 */
#include "game/input/InputAction.h"

#include "game/input/ActionSet.h"

#include "engine/core/BufferedJoystickInput.h"
#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/JoystickInput.h"
#include "engine/core/KeyboardInput.h"
#include "persistence/PersistentData.h"
#include "support/TempDir.h"
#include "util/Exceptions.h"
#include "util/FourCC.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using App::IInputVector;
using App::InputAction;

namespace {

std::uint32_t Code(char const* characters) { return ZUtil::FourCC(characters).GetValue(); }

// Holds the inputs and the dictionary that the actions under test share. The member order matters:
// the buffered inputs are built on their hubs, and the dictionary is declared after its directory
// so that it is destroyed before the directory goes.
class InputActionTest : public ::testing::Test {
protected:
    // The dictionary pointer is borrowed from the fixture. An action made before ReopenDictionary
    // still points to the old dictionary, so it must not capture or store anything afterwards.
    App::InputServices Services() { return {&keyboard, &joystick, data.get()}; }
    std::unique_ptr<InputAction> Make(std::string const& name, std::vector<std::uint32_t> const& keys)
    {
        return std::make_unique<InputAction>(Services(), name, keys);
    }
    // Ends the frame for both devices. A key that went down before this call counts as already
    // held after it, no longer as newly pressed.
    void EndFrame()
    {
        joystickHub.Update(ZUtil::TimeStep());
        keyboardHub.Update(ZUtil::TimeStep());
    }
    // Only committed writes survive this.
    void ReopenDictionary()
    {
        // The old dictionary must be gone before the new one opens the same directory; the
        // assignment alone would build the new one first.
        data.reset();
        data = std::make_unique<App::PersistentData>(dir.Path().string());
    }

    ZEngine::KeyboardInput keyboardHub;
    ZEngine::BufferedKeyboardInput keyboard{keyboardHub};
    ZEngine::JoystickInput joystickHub;
    ZEngine::BufferedJoystickInput joystick{joystickHub};
    TestSupport::TempDir dir;
    std::unique_ptr<App::PersistentData> data = std::make_unique<App::PersistentData>(dir.Path().string());
};

} // namespace

TEST_F(InputActionTest, EdgesAndHoldCountAreTakenOverAllBindings)
{
    // Two keys on one action: it is down while either is, its edges compare the combined state
    // with the last frame, and its hold count is the smallest among the keys that are down, or -1
    // with none down. With x held for one frame and y for none, the count is 0.
    auto action = Make("jump", {'x', 'y'});
    keyboard.OnKeyDown('x');
    EndFrame();
    keyboard.OnKeyDown('y');
    EXPECT_TRUE(action->IsDown());
    EXPECT_FALSE(action->WasPressed()) << "x was already down";
    EXPECT_EQ(action->GetHoldCount(), 0) << "y, pressed now";
    EndFrame();
    keyboard.OnKeyUp('x');
    EXPECT_TRUE(action->IsDown());
    EXPECT_FALSE(action->WasReleased()) << "y still holds it";
    EXPECT_EQ(action->GetHoldCount(), 1);
    EndFrame();
    keyboard.OnKeyUp('y');
    EXPECT_TRUE(action->WasReleased());
    EXPECT_EQ(action->GetHoldCount(), -1);
    EndFrame();
    // Nothing held the action in the last frame, so this time y does make a press edge, unlike its
    // first press, which x covered.
    keyboard.OnKeyDown('y');
    EXPECT_TRUE(action->WasPressed());
}

TEST_F(InputActionTest, BindingNamesAndSlotsOutsideTheList)
{
    // Three bindings make 0 to 2 the valid slots. Reading a name outside them gives "None" instead
    // of failing, on both sides of the range.
    auto action = Make("menu", {Code("menu"), 's', Code("pgdn")});
    EXPECT_EQ(action->GetBindingName(0), "Menu");
    EXPECT_EQ(action->GetBindingName(2), "Page Down");
    EXPECT_EQ(action->GetBindingName(3), "None");
    EXPECT_EQ(action->GetBindingName(5), "None");
    EXPECT_EQ(action->GetBindingName(-1), "None");
    EXPECT_TRUE(action->CaptureBinding(3)) << "a capture of no slot ends at once";
    EXPECT_TRUE(action->CaptureBinding(-1));
}

TEST_F(InputActionTest, NullBindingIsNeverDown)
{
    auto action = Make("cancel", {Code("esc")});
    // Replaces the only binding, so the escape key pressed next has nothing left to act on.
    action->SetBinding(0, std::make_unique<App::InputVectorNull>());
    keyboard.OnKeyDown(Code("esc"));
    EndFrame();
    EXPECT_FALSE(action->IsDown());
    EXPECT_FALSE(action->WasPressed());
    EXPECT_EQ(action->GetHoldCount(), -1);
    EXPECT_EQ(action->GetBindingName(0), "None");
}

TEST_F(InputActionTest, CapturedKeyIsStoredCommittedAndReadBackByTheNextAction)
{
    auto action = Make("left", {Code("left"), 'a'});
    action->BeginCapture();
    // CaptureBinding is polled: false means keep waiting, true means the capture is over.
    EXPECT_FALSE(action->CaptureBinding(1)) << "nothing pressed yet";
    keyboard.OnKeyDown(Code("pgdn"));
    EXPECT_TRUE(action->CaptureBinding(1));
    EXPECT_EQ(action->GetBindingName(1), "Page Down");

    ReopenDictionary();
    // The stored numbers are written out here, so a change of the stored form fails even when
    // writing and reading still agree with each other. Such a change would lose bindings that are
    // already saved.
    EXPECT_EQ(data->GetInt("input/left/1/type", 0), 7038329);
    EXPECT_EQ(data->GetInt("input/left/1/key", 0), 1885824110);
    auto next = Make("left", {Code("left"), 'a'});
    EXPECT_EQ(next->GetBindingName(0), "Left") << "binding 0 was never captured";
    EXPECT_EQ(next->GetBindingName(1), "Page Down");
    // Page Down was never released, and reopening the dictionary does not touch the inputs, so the
    // new action sees it held.
    EXPECT_TRUE(next->IsDown());
    EXPECT_EQ(Make("right", {Code("rght"), 'a'})->GetBindingName(1), "A") << "bindings belong to their action";
}

// A key of another layout is captured, stored and read back like any other:
// the next action holds it, named as its key cap shows it.
TEST_F(InputActionTest, CapturedKeyBeyondAsciiIsStoredAndReadBackByTheNextAction)
{
    // Each pass captures into the same slot of the same action, over what the pass before it
    // stored. The name read back must therefore be that of this pass's key.
    for (char32_t const character : {char32_t{0xF6}, char32_t{0xDF}, char32_t{0xB2}, char32_t{0x44F}}) {
        std::uint32_t const key = ZEngine::KeyboardInput::CharacterKey(character);
        std::string const name = ZEngine::KeyboardInput::GetKeyName(key);
        auto action = Make("left", {Code("left"), 'a'});
        action->BeginCapture();
        keyboard.OnKeyDown(key);
        EXPECT_TRUE(action->CaptureBinding(1)) << name;
        EXPECT_EQ(action->GetBindingName(1), name);

        ReopenDictionary();
        auto next = Make("left", {Code("left"), 'a'});
        EXPECT_EQ(next->GetBindingName(1), name);
        EXPECT_TRUE(next->IsDown()) << name;
        keyboard.OnKeyUp(key);
        EndFrame();
        EndFrame();
    }
    // The last pass left 0x44F in the slot. Its name is the code point.
    EXPECT_EQ(Make("left", {Code("left"), 'a'})->GetBindingName(1), "U+044F");
}

TEST_F(InputActionTest, CaptureOfNavigationCancelAndDeleteKeys)
{
    struct Case {
        char const* key;
        bool ends;
        char const* nameAfter;
    };
    // Three outcomes: arrows and the two enter keys are passed over and the capture goes on,
    // escape ends it with the old binding kept, and delete or backspace ends it with the slot
    // emptied. A true result thus does not mean that a key was bound.
    Case const cases[] = {
        {"up", false, "Q"},   {"down", false, "Q"}, {"left", false, "Q"},   {"rght", false, "Q"},
        {"ret", false, "Q"},  {"kent", false, "Q"}, {"esc", true, "Q"},     {"del", true, "None"},
        {"bksp", true, "None"},
    };
    for (Case const& c : cases) {
        // Every case has an action name of its own, so that what one stores cannot become the
        // starting binding of another.
        auto action = Make(std::string("act-") + c.key, {'q'});
        action->BeginCapture();
        keyboard.OnKeyDown(Code(c.key));
        EXPECT_EQ(action->CaptureBinding(0), c.ends) << c.key;
        EXPECT_EQ(action->GetBindingName(0), c.nameAfter) << c.key;
        // The release and the frame ends clear this key before the next case begins its capture.
        keyboard.OnKeyUp(Code(c.key));
        EndFrame();
        EndFrame();
    }
    ReopenDictionary();
    // An emptied slot is stored as a type of its own. If the entry were merely missing, the next
    // action would fall back to its default key, Q.
    EXPECT_EQ(data->GetInt("input/act-del/0/type", 0), IInputVector::NoneType);
    EXPECT_EQ(data->GetInt("input/act-esc/0/type", 0), 0) << "a cancelled capture stores nothing";
    EXPECT_EQ(Make("act-bksp", {'q'})->GetBindingName(0), "None");
}

TEST_F(InputActionTest, HeldKeyIsNotCapturedAgain)
{
    auto action = Make("accept", {'x'});
    keyboard.OnKeyDown('z');
    // Moves z's press into the previous frame. Capture takes keys that go down in the current
    // frame, so a key that is merely held is passed over.
    EndFrame();
    action->BeginCapture();
    EXPECT_FALSE(action->CaptureBinding(0)) << "z went down before this frame";
    EXPECT_EQ(action->GetBindingName(0), "X");
}

TEST_F(InputActionTest, CapturedJoystickButtonCountsOnEveryJoystick)
{
    auto action = Make("accept", {'x'});
    EXPECT_EQ(action->GetHoldCount(), -1);
    action->BeginCapture();
    // The button is captured from joystick 1, yet the binding read back below also answers to
    // joystick 0.
    joystick.OnButtonDown(1, 3);
    EXPECT_TRUE(action->CaptureBinding(0));
    EXPECT_EQ(action->GetBindingName(0), "Joy Button 3");
    joystick.OnButtonUp(1, 3);
    EndFrame();
    EndFrame();

    ReopenDictionary();
    EXPECT_EQ(data->GetInt("input/accept/0/type", 0), IInputVector::JoyButtonType);
    auto next = Make("accept", {'x'});
    EXPECT_FALSE(next->IsDown());
    EXPECT_EQ(next->GetHoldCount(), -1);
    joystick.OnButtonDown(0, 3);
    EndFrame();
    joystick.OnButtonDown(1, 3);
    EXPECT_TRUE(next->IsDown());
    EXPECT_FALSE(next->WasPressed()) << "joystick 0 held it last frame";
    // Joystick 0 has held the button for one frame and joystick 1 for none, so the count is 0, as
    // with two keys on one action.
    EXPECT_EQ(next->GetHoldCount(), 0) << "the fewest frames over the joysticks";
}

TEST_F(InputActionTest, AxisCaptureIgnoresAnAxisHeldSinceTheStartAndTakesItsDirection)
{
    auto action = Make("left", {Code("left")});
    // BeginCapture notes where each axis stands, here 80, and a capture needs a change of at least
    // 50 from there. Moving to -70 is a change of 150, and the negative side gives the binding its
    // direction.
    joystick.OnAxisMoved(0, 'x', 80.0f);
    EndFrame();
    action->BeginCapture();
    EXPECT_FALSE(action->CaptureBinding(0)) << "|80 - 80| is below 50";
    joystick.OnAxisMoved(0, 'x', -70.0f);
    EXPECT_TRUE(action->CaptureBinding(0));
    EXPECT_EQ(action->GetBindingName(0), "Joy X-");
    // Back to rest before the binding is read again, so the range checks below do not start from
    // an axis that is already held.
    joystick.OnAxisMoved(0, 'x', 0.0f);
    EndFrame();

    ReopenDictionary();
    EXPECT_EQ(data->GetInt("input/left/0/type", 0), IInputVector::JoyAxisType);
    // The direction is stored as a range of axis values, -100 to -50 for the negative side.
    EXPECT_FLOAT_EQ(data->GetFloat("input/left/0/min", 0.0f), -100.0f);
    EXPECT_FLOAT_EQ(data->GetFloat("input/left/0/max", 0.0f), -50.0f);
    auto next = Make("left", {Code("left")});
    EXPECT_EQ(next->GetBindingName(0), "Joy X-");
    struct Case {
        float value;
        bool down;
    };
    // Both ends of the range belong to it: -50 and -100 are down, while -49 and -101 fall outside.
    // No frame ends in this loop, so the hold count is 0 whenever the axis is down.
    for (Case const c : {Case{-49.0f, false}, Case{-50.0f, true}, Case{-100.0f, true}, Case{-101.0f, false}}) {
        joystick.OnAxisMoved(0, 'x', c.value);
        EXPECT_EQ(next->IsDown(), c.down) << c.value;
        EXPECT_EQ(next->GetHoldCount(), c.down ? 0 : -1) << c.value;
    }
}

TEST_F(InputActionTest, AxisOfAJoystickThatAppearedAfterTheCaptureBeganRestsAtZero)
{
    auto action = Make("up", {Code("up")});
    action->BeginCapture();
    // Joystick 2 had no noted position, so its change is measured from 0: 49 is too little, and
    // exactly 50 is enough.
    joystick.OnAxisMoved(2, 'v', 49.0f);
    EXPECT_FALSE(action->CaptureBinding(0));
    joystick.OnAxisMoved(2, 'v', 50.0f);
    EXPECT_TRUE(action->CaptureBinding(0));
    EXPECT_EQ(action->GetBindingName(0), "Joy V+");
}

TEST_F(InputActionTest, SetBindingRefusesSlotsOutsideTheListAndNullBindings)
{
    auto action = Make("menu", {Code("menu")});
    EXPECT_THROW(action->SetBinding(1, std::make_unique<App::InputVectorNull>()), ZUtil::ArgumentException);
    EXPECT_THROW(action->SetBinding(-1, std::make_unique<App::InputVectorNull>()), ZUtil::ArgumentException);
    EXPECT_THROW(action->SetBinding(0, nullptr), ZUtil::ArgumentNullException);
    // A refused call leaves the binding as it was, and the dictionary gets no entry: the 0 below
    // is the fallback passed to GetInt.
    EXPECT_EQ(action->GetBindingName(0), "Menu");
    ReopenDictionary();
    EXPECT_EQ(data->GetInt("input/menu/0/type", 0), 0);
}

TEST_F(InputActionTest, UnknownStoredTypeKeepsTheDefault)
{
    data->SetInt("input/menu/0/type", 12345, App::OnConflict::KeepLocal, true);
    // The key is stored as well, to show that the type decides: with an unknown type the key is
    // not used, and the name stays Menu instead of becoming Q.
    data->SetInt("input/menu/0/key", 'q', App::OnConflict::KeepLocal, true);
    EXPECT_EQ(Make("menu", {Code("menu")})->GetBindingName(0), "Menu");
}

TEST_F(InputActionTest, WithoutADictionaryCapturesLastOnlyForTheAction)
{
    // Services now hands out a null dictionary. The capture works all the same, here without a
    // BeginCapture before it, since the key went down in this frame.
    data.reset();
    auto action = Make("left", {Code("left")});
    keyboard.OnKeyDown('j');
    EXPECT_TRUE(action->CaptureBinding(0));
    EXPECT_EQ(action->GetBindingName(0), "J");
}

TEST_F(InputActionTest, ActionSetHasTheGamesEightActionsWithTheirDefaultKeys)
{
    App::ActionSet actions(Services());
    struct Case {
        InputAction& action;
        char const* name;
        std::vector<std::string> bindings;
    };
    Case const cases[] = {
        {actions.GetLeft(), "left", {"Left"}},          {actions.GetRight(), "right", {"Right"}},
        {actions.GetUp(), "up", {"Up"}},                {actions.GetDown(), "down", {"Down"}},
        {actions.GetAccept(), "accept", {"X"}},         {actions.GetCancel(), "cancel", {"Escape"}},
        {actions.GetCheckpoint(), "checkpoint", {"Q"}}, {actions.GetMenu(), "menu", {"Menu", "S", "T"}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(c.action.GetName(), c.name);
        // Must stop the test on a mismatch, because the loop below indexes the expected names by
        // the action's own count.
        ASSERT_EQ(c.action.GetBindingCount(), static_cast<int>(c.bindings.size())) << c.name;
        for (int i = 0; i < c.action.GetBindingCount(); ++i) {
            EXPECT_EQ(c.action.GetBindingName(i), c.bindings[static_cast<std::size_t>(i)]) << c.name;
        }
    }
}

TEST_F(InputActionTest, NewActionSetStartsFromTheBindingsThePlayerCaptured)
{
    {
        // This set borrows the dictionary, so the inner scope ends its life before the dictionary
        // is reopened.
        App::ActionSet actions(Services());
        keyboard.OnKeyDown(Code("pgup"));
        EXPECT_TRUE(actions.GetMenu().CaptureBinding(2));
    }
    ReopenDictionary();
    App::ActionSet actions(Services());
    EXPECT_EQ(actions.GetMenu().GetBindingName(1), "S");
    EXPECT_EQ(actions.GetMenu().GetBindingName(2), "Page Up");
    EXPECT_TRUE(actions.GetMenu().IsDown());
}

// The menus' arrows and Return stay theirs whatever the player bound: a
// rebinding of the directions and accept, read back by the next set, leaves
// the fixed keys working beside the new ones.
TEST_F(InputActionTest, TheMenusFixedKeysOutliveTheActionsRebindings)
{
    {
        App::ActionSet actions(Services());
        // All five actions take the same key; a capture does not refuse a key that another action
        // already has.
        for (InputAction* action :
             {&actions.GetLeft(), &actions.GetRight(), &actions.GetUp(), &actions.GetDown(), &actions.GetAccept()}) {
            action->BeginCapture();
            keyboard.OnKeyDown('j');
            EXPECT_TRUE(action->CaptureBinding(0)) << action->GetName();
            keyboard.OnKeyUp('j');
            EndFrame();
            EndFrame();
        }
    }
    ReopenDictionary();
    App::ActionSet actions(Services());
    EXPECT_EQ(actions.GetLeft().GetBindingName(0), "J");
    struct Case {
        App::MenuAction const& action;
        char const* key;
    };
    // Accept appears twice, once with the fixed Return key and once with the captured J, as either
    // must bring it down.
    Case const cases[] = {{actions.GetFocusLeft(), "left"}, {actions.GetFocusRight(), "rght"},
                          {actions.GetFocusUp(), "up"},     {actions.GetFocusDown(), "down"},
                          {actions.GetAcceptOrEnter(), "ret"}, {actions.GetAcceptOrEnter(), "j"}};
    for (Case const& c : cases) {
        keyboard.OnKeyDown(Code(c.key));
        EXPECT_TRUE(c.action.IsDown()) << c.key;
        keyboard.OnKeyUp(Code(c.key));
        EndFrame();
    }
}

// Before the engine has its inputs (behaviours made without an initialised
// engine) an action reads as up and captures nothing, whatever is stored.
TEST_F(InputActionTest, WithoutTheEngineInputsActionsReadAsUpAndCaptureNothing)
{
    // The bindings are still built without inputs, so the count is 2; only the state reads as up.
    InputAction action({nullptr, nullptr, data.get()}, "left", {Code("a"), Code("left")});
    EXPECT_EQ(action.GetBindingCount(), 2);
    EXPECT_FALSE(action.IsDown());
    EXPECT_FALSE(action.WasPressed());
    EXPECT_EQ(action.GetHoldCount(), -1);
    action.BeginCapture();
    EXPECT_FALSE(action.CaptureBinding(0));

    App::ActionSet set(App::InputServices{});
    EXPECT_FALSE(set.GetAccept().IsDown());
}
