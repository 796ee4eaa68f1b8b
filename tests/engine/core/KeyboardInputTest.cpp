#include "engine/core/BufferedKeyboardInput.h"
#include "engine/core/KeyboardInput.h"
#include "util/FourCC.h"

#include <gtest/gtest.h>

namespace {

using ZEngine::KeyboardInput;

std::uint32_t Code(std::string_view characters) { return ZUtil::FourCC(characters).GetValue(); }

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
        {Code("f1"), "F1"},
        {Code("f15"), "F15"},
        {Code("f16"), "Unknown"},
        {Code("k0"), "Keypad 0"},
        {Code("k9"), "Keypad 9"},
        {Code("k*"), "Keypad *"},
        {Code("k="), "Keypad ="},
        {Code("ka"), "Unknown"},
        {Code("up"), "Up"},
        {Code("rght"), "Right"},
        {Code("pgdn"), "Page Down"},
        {Code("kent"), "Enter"},
        {Code("tag"), "Tab"},
        {Code("tab"), "Unknown"},
        {Code("spc"), "Space"},
        {Code("sclk"), "Scrollock"},
        {Code("rsup"), "R Super"},
        {Code("lctl"), "L Control"},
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
    std::uint32_t const key = Code("esc");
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

    buffered.OnKeyDown(Code("left"));
    EndFrame();
    EndFrame();
    buffered.OnKeyDown(Code("up"));
    EXPECT_TRUE(buffered.GetPressedKey(key).WasPressed());
    EXPECT_EQ(key, Code("up"));

    buffered.OnKeyUp(Code("up")); // queued: up shows next frame
    EndFrame();
    auto const& state = buffered.GetPressedKey(key);
    EXPECT_EQ(key, Code("left"));
    EXPECT_EQ(state.GetHoldCount(), 3);
}

TEST_F(BufferedKeyboardInputTest, UnknownKeysReadAsUp)
{
    auto const& state = buffered.GetKeyState(0xDEADBEEF);
    EXPECT_FALSE(state.IsDown() || state.WasDown() || state.WasPressed());
    EXPECT_EQ(state.GetHoldCount(), -1);
}

} // namespace
