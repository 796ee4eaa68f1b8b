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

// A key of another layout is named by its character as the game's text draws
// it, letters in upper case like the ASCII ones; a character the game's font
// cannot draw is named by its code point.
TEST(KeyboardInputNames, KeysOfCharactersBeyondAsciiAreNamedByTheirCharacters)
{
    struct Case {
        char32_t character;
        char const* name;
    };
    Case const cases[] = {
        {0xF6, "\u00D6"},   // o umlaut
        {0xE4, "\u00C4"},   // a umlaut
        {0xFC, "\u00DC"},   // u umlaut
        {0xDF, "\u00DF"},   // sharp s: no upper case of its own in Latin-1
        {0xF9, "\u00D9"},   // u grave
        {0xB2, "\u00B2"},   // superscript two
        {0xE9, "\u00C9"},   // e acute
        {0xFF, "\u00FF"},   // y umlaut: its upper case lies past Latin-1
        {0xF7, "\u00F7"},   // division sign: no letter
        {0xC9, "\u00C9"},   // a key of the upper-case letter itself
        {0xA0, "U+00A0"},    // no-break space: nothing to see
        {0x44F, "U+044F"},   // Cyrillic ya
        {0x3B1, "U+03B1"},   // Greek alpha
        {0x1F600, "U+1F600"},
    };
    for (auto const& c : cases) {
        std::uint32_t const key = KeyboardInput::CharacterKey(c.character);
        EXPECT_NE(key, 0u) << c.name;
        EXPECT_EQ(KeyboardInput::KeyCharacter(key), c.character) << c.name;
        EXPECT_EQ(KeyboardInput::GetKeyName(key), c.name);
    }
    // ASCII keys keep their packed identifiers; no identifier is taken twice.
    for (char32_t const none : {char32_t{'a'}, char32_t{0x7F}, char32_t{0x85}, char32_t{0xD800}, char32_t{0x110000}}) {
        EXPECT_EQ(KeyboardInput::CharacterKey(none), 0u) << std::hex << static_cast<std::uint32_t>(none);
    }
    for (std::uint32_t const packed : {Code("a"), Code("pgdn"), Code("esc"), 0xE9u, 0u, 0x80000041u, 0xFFFFFFFFu}) {
        EXPECT_EQ(KeyboardInput::KeyCharacter(packed), 0u) << std::hex << packed;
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
