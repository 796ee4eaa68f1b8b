// The key-binding entry: accept while focused captures a new binding for its
// slot, which the next run of the program reads back.

#include "MenuScene.h"

#include "engine/core/KeyboardInput.h"
#include "engine/renderer/Font.h"
#include "game/input/InputAction.h"
#include "game/ui/ControlsKeyButton.h"
#include "game/ui/ObjectLookups.h"
#include "persistence/PersistentData.h"

using namespace MenuTests;

namespace {

constexpr std::uint64_t LeftKey = 5, NoAction = 6, Back = 7, Caption = 8;
// The back button is named by its template, which no other object of the screen shares.
constexpr std::uint64_t BackClass = ButtonClass + 1;

class ControlsKeyButtonTest : public MenuScene {
protected:
    void SetUp() override
    {
        LevelRecord screen = Screen(20);
        Place(screen, Button(LeftKey, b2Vec2(100, 250), "ControlsKeyButton",
                             {{"key", "left"}, {"index", "0"}, {"caption", "8"}, {"helpLayer", "3"},
                              {"backButton", std::to_string(BackClass)}}));
        Place(screen, Button(NoAction, b2Vec2(100, 150), "ControlsKeyButton", {{"key", "menu"}}));
        Place(screen, Object(Back, App::ObjectType::Actor, BackClass, b2Vec2(300, 50), b2Vec2(64, 32),
                             {BehaviourRecord{1, "CountingButton", {{"cancelButton", "1"}}}}));
        Place(screen, Text(Caption, b2Vec2(200, 250)));
        AddLevel(screen);
    }
    std::shared_ptr<App::ControlsKeyButton> KeyButton(std::uint64_t id)
    {
        return BehaviourOf<App::ControlsKeyButton>(id);
    }
};

} // namespace

TEST_F(ControlsKeyButtonTest, AcceptCapturesANewKeyThatOutlivesTheProgram)
{
    Open();
    Go(20);
    auto const button = KeyButton(LeftKey);
    auto const back = BehaviourOf<CountingButton>(Back);
    std::string const before = Input()->GetLeft().GetBindingName(0);
    EXPECT_EQ(Find<App::TextObject>(Caption)->GetText(), before);
    EXPECT_FALSE(Level().FindLayer(3)->IsVisible());

    PressKey("esc");
    EXPECT_EQ(back->presses, 1) << "the screen's cancel button";

    // A capture that "esc" cancels: the back button does not take the key.
    Input()->SetFocus(Find<App::Actor>(LeftKey));
    PressKey("x");
    ASSERT_TRUE(button->IsCapturing());
    Run(3);
    PressKey("esc");
    EXPECT_FALSE(button->IsCapturing());
    EXPECT_EQ(Input()->GetLeft().GetBindingName(0), before);
    EXPECT_EQ(back->presses, 1) << "the back button ignored the capture's keys";
    Run(2);

    PressKey("x");
    EXPECT_TRUE(button->IsCapturing());
    EXPECT_EQ(Input()->GetFocus(), nullptr);
    EXPECT_TRUE(Level().FindLayer(3)->IsVisible());
    Run(3);
    PressKey("a");
    EXPECT_FALSE(button->IsCapturing());
    EXPECT_FALSE(Level().FindLayer(3)->IsVisible());
    std::string const after = Input()->GetLeft().GetBindingName(0);
    EXPECT_NE(after, before);
    EXPECT_EQ(Find<App::TextObject>(Caption)->GetText(), after);
    Run(2);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(LeftKey)) << "the focus comes back two frames later";
    PressKey("esc");
    EXPECT_EQ(back->presses, 2) << "and the back button takes the cancel key again";

    CloseProject();
    App::PersistentData reopened(DocumentsPath());
    App::InputAction const reread(App::InputServices{m_Engine.GetBufferedKeyboardInput(), m_Engine.GetBufferedJoystickInput(), &reopened}, "left", {Key("left")});
    EXPECT_EQ(reread.GetBindingName(0), after);
}

// On a desktop the mouse presses buttons: a click on the entry captures the
// next key as accept does, whichever button had the focus.
TEST_F(ControlsKeyButtonTest, AClickOnTheButtonCapturesTheNextKey)
{
    Open();
    Go(20);
    auto const button = KeyButton(LeftKey);
    auto const back = BehaviourOf<CountingButton>(Back);
    Input()->SetFocus(Find<App::Actor>(NoAction));
    std::string const before = Input()->GetLeft().GetBindingName(0);

    Tap(100, 250);
    ASSERT_TRUE(button->IsCapturing()) << "the click starts a capture";
    EXPECT_EQ(Input()->GetFocus(), nullptr);
    EXPECT_TRUE(Level().FindLayer(3)->IsVisible());
    Run(3);
    PressKey("a");
    EXPECT_FALSE(button->IsCapturing());
    std::string const after = Input()->GetLeft().GetBindingName(0);
    EXPECT_NE(after, before);
    EXPECT_EQ(Find<App::TextObject>(Caption)->GetText(), after);
    EXPECT_EQ(back->presses, 0);
    Run(2);
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(LeftKey)) << "the focus comes to the clicked button";

    // A click during a capture does not start another: "esc" ends the one running.
    Tap(100, 250);
    ASSERT_TRUE(button->IsCapturing());
    Run(3);
    Tap(100, 250);
    PressKey("esc");
    EXPECT_FALSE(button->IsCapturing());
    EXPECT_EQ(Input()->GetLeft().GetBindingName(0), after);
    EXPECT_EQ(back->presses, 0) << "the back button ignored the capture's keys";
}

// A key of another layout is bound and named on the screen as its key cap
// shows it, in a font that has the glyph; back on an ASCII name, the caption
// returns to the smaller font.
TEST_F(ControlsKeyButtonTest, AKeyBeyondAsciiIsBoundAndItsCaptionDrawsItsCharacter)
{
    Open();
    Go(20);
    auto const button = KeyButton(LeftKey);
    auto const caption = Find<App::TextObject>(Caption);
    auto const capture = [&](std::uint32_t key) {
        Input()->SetFocus(Find<App::Actor>(LeftKey));
        PressKey("x");
        EXPECT_TRUE(button->IsCapturing());
        Run(3);
        m_Engine.GetBufferedKeyboardInput()->OnKeyDown(key);
        Run(1);
        m_Engine.GetBufferedKeyboardInput()->OnKeyUp(key);
        Run(3);
        EXPECT_FALSE(button->IsCapturing());
    };
    capture(ZEngine::KeyboardInput::CharacterKey(0xF6));
    EXPECT_EQ(caption->GetText(), "\u00D6");
    auto const drawsTheLetter = [&] {
        ZEngine::Font const& font = *caption->GetFont();
        return &font.GetGlyph(0xD6) != &font.GetGlyph('?');
    };
    EXPECT_TRUE(drawsTheLetter()) << "the caption's font has the glyph";

    capture(Key("a"));
    EXPECT_EQ(caption->GetText(), "A");
    EXPECT_FALSE(drawsTheLetter());
}

TEST_F(ControlsKeyButtonTest, AButtonWhoseKeyNamesNoActionShowsErrorAndStartsNoCapture)
{
    Open();
    Go(20);
    auto const button = KeyButton(NoAction);
    Input()->SetFocus(Find<App::Actor>(NoAction));
    PressKey("x");
    EXPECT_FALSE(button->IsCapturing());
    Tap(100, 150);
    EXPECT_FALSE(button->IsCapturing());
    EXPECT_EQ(Input()->GetFocus(), Find<App::Actor>(NoAction)) << "the menu is not left without a focus";
}

// The button without a help layer (NoAction) hides no layer: not the one the
// input helper makes for itself at run time, where the focus frame is drawn.
TEST_F(ControlsKeyButtonTest, AButtonWithoutAHelpLayerLeavesTheFocusFrameVisible)
{
    Open();
    Go(20);
    Input()->SetFocus(Find<App::Actor>(NoAction));
    Run(2);
    auto const helperObject = App::FindBehaviourOwner(Level(), Input().get());
    ASSERT_NE(helperObject, nullptr);
    ASSERT_NE(helperObject->GetLayer(), nullptr);
    EXPECT_TRUE(helperObject->GetLayer()->IsVisible());
    EXPECT_FALSE(Level().FindLayer(3)->IsVisible()) << "the other button's help layer is hidden as before";
}
