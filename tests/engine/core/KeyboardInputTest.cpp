#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/CharacterCode.h"
#include "engine/core/KeyboardInput.h"

#include <gtest/gtest.h>

namespace {

using ZEngine::KeyboardInput;
using ZEngine::MakeCharacterCode;

TEST(CharacterCode, PacksTheFirstCharacterIntoTheMostSignificantByteUsed)
{
    EXPECT_EQ(MakeCharacterCode("pgdn"), 0x7067646Eu);
    EXPECT_EQ(MakeCharacterCode("esc"), 0x00657363u);
    EXPECT_EQ(MakeCharacterCode("up"), 0x00007570u);
    EXPECT_EQ(MakeCharacterCode("a"), 0x00000061u);
}

TEST(KeyboardInputNames, NamesEveryKeyAsShownOnTheControlsScreen)
{
    struct Case {
        std::uint32_t key;
        char const* name;
    };
    Case const cases[] = {
        {0, "None"},
        {'!', "!"},
        {'$', "$"},
        {'%', "Unknown"},
        {'&', "&"},
        {'"', "\""},
        {'0', "0"},
        {'@', "@"},
        {'A', "Unknown"},
        {'Z', "Unknown"},
        {'[', "["},
        {'`', "`"},
        {'a', "A"},
        {'z', "Z"},
        {' ', "Unknown"},
        {'~', "Unknown"},
        {0xE9, "Unknown"},
        {MakeCharacterCode("f1"), "F1"},
        {MakeCharacterCode("f15"), "F15"},
        {MakeCharacterCode("f16"), "Unknown"},
        {MakeCharacterCode("k0"), "Keypad 0"},
        {MakeCharacterCode("k9"), "Keypad 9"},
        {MakeCharacterCode("k*"), "Keypad *"},
        {MakeCharacterCode("k="), "Keypad ="},
        {MakeCharacterCode("ka"), "Unknown"},
        {MakeCharacterCode("up"), "Up"},
        {MakeCharacterCode("rght"), "Right"},
        {MakeCharacterCode("pgdn"), "Page Down"},
        {MakeCharacterCode("kent"), "Enter"},
        {MakeCharacterCode("tag"), "Tab"},
        {MakeCharacterCode("tab"), "Unknown"},
        {MakeCharacterCode("spc"), "Space"},
        {MakeCharacterCode("sclk"), "Scrollock"},
        {MakeCharacterCode("rsup"), "R Super"},
        {MakeCharacterCode("lctl"), "L Control"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(KeyboardInput::GetKeyName(c.key), c.name) << std::hex << c.key;
    }
}

class BufferedKeyboardInputTest : public ::testing::Test {
protected:
    void EndFrame() { hub.Update(ZUtil::TimeStep()); }

    KeyboardInput hub;
    ZEngine::BufferedKeyboardInput buffered{hub};
};

TEST_F(BufferedKeyboardInputTest, DownAndUpWithinOneFrameShowAsPressedThenReleased)
{
    std::uint32_t const key = MakeCharacterCode("esc");
    buffered.OnKeyDown(key);
    buffered.OnKeyUp(key);
    EXPECT_TRUE(buffered.GetKeyState(key).WasPressed());
    EXPECT_EQ(buffered.GetKeyState(key).GetHoldCount(), 0);

    EndFrame();
    EXPECT_FALSE(buffered.GetKeyState(key).IsDown());
    EXPECT_TRUE(buffered.GetKeyState(key).WasDown());
    EXPECT_EQ(buffered.GetKeyState(key).GetHoldCount(), -1);

    EndFrame();
    EXPECT_FALSE(buffered.GetKeyState(key).WasDown());
}

TEST_F(BufferedKeyboardInputTest, RepeatedKeyDownWhileHeldKeepsCounting)
{
    std::uint32_t const key = 'a';
    buffered.OnKeyDown(key);
    EndFrame();
    buffered.OnKeyDown(key);
    EndFrame();
    EXPECT_TRUE(buffered.GetKeyState(key).IsDown());
    EXPECT_FALSE(buffered.GetKeyState(key).WasPressed());
    EXPECT_EQ(buffered.GetKeyState(key).GetHoldCount(), 2);
}

TEST_F(BufferedKeyboardInputTest, PressedKeyIsTheLatestDownOrNoneWhenAllAreUp)
{
    std::uint32_t key = 99;
    EXPECT_FALSE(buffered.GetPressedKey(key).WasPressed());
    EXPECT_EQ(key, 0u);

    buffered.OnKeyDown(MakeCharacterCode("left"));
    EndFrame();
    EndFrame();
    buffered.OnKeyDown(MakeCharacterCode("up"));
    EXPECT_TRUE(buffered.GetPressedKey(key).WasPressed());
    EXPECT_EQ(key, MakeCharacterCode("up"));

    buffered.OnKeyUp(MakeCharacterCode("up")); // queued: up shows next frame
    EndFrame();
    auto const& state = buffered.GetPressedKey(key);
    EXPECT_EQ(key, MakeCharacterCode("left"));
    EXPECT_EQ(state.GetHoldCount(), 3);
}

TEST_F(BufferedKeyboardInputTest, UnknownKeysReadAsUp)
{
    auto const& state = buffered.GetKeyState(0xDEADBEEF);
    EXPECT_FALSE(state.IsDown() || state.WasDown() || state.WasPressed());
    EXPECT_EQ(state.GetHoldCount(), -1);
}

} // namespace
