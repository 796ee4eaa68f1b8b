/*
 * Forwards key presses and releases to the registered observers and converts between key
 * identifiers, characters and display names. Identifiers come in two disjoint kinds: packed short
 * ASCII codes, named through a lookup table, and code points marked with the top bit, named by
 * computation. Name lookup tests for the second kind first and falls back to the table.
 */
#include "engine/core/KeyboardInput.h"

#include "util/FourCC.h"
#include "util/Utf8.h"

#include <map>

namespace ZEngine {
namespace {

using NameTable = std::map<std::uint32_t, std::string>;

// Code points end at 0x10FFFF, so this bit is free to mark them and can be masked off again
// without loss.
constexpr std::uint32_t CharacterKeyBit = 0x80000000u;

std::uint32_t KeyCode(std::string_view characters)
{
    return ZUtil::FourCC(characters).GetValue();
}

void AddSingleCharacters(NameTable& names)
{
    auto const addRange = [&](char first, char last) {
        for (char c = first; c <= last; ++c) {
            names[KeyCode(std::string_view(&c, 1))] = std::string(1, c);
        }
    };
    // The percent sign and the upper-case letters have no name of their own.
    addRange('!', '$');
    // Resumes just after the percent sign and runs through the digits up to the character before
    // 'A'.
    addRange('&', '@');
    addRange('[', '`');
    for (char c = 'a'; c <= 'z'; ++c) {
        names[KeyCode(std::string_view(&c, 1))] = std::string(1, static_cast<char>(c - 'a' + 'A'));
    }
}

void AddFunctionAndKeypadKeys(NameTable& names)
{
    for (int i = 1; i <= 15; ++i) {
        names[KeyCode("f" + std::to_string(i))] = "F" + std::to_string(i);
    }
    // The 'k' prefix keeps a keypad key apart from the main one: "k7" is "Keypad 7", while "7" is
    // plain "7".
    for (char c : std::string_view("0123456789*+-./=")) {
        std::string const id{'k', c};
        names[KeyCode(id)] = std::string("Keypad ") + c;
    }
}

void AddNamedKeys(NameTable& names)
{
    // Identifiers have at most four characters because they are packed into 32 bits, hence
    // shortened forms such as "rght".
    static constexpr std::pair<char const*, char const*> named[] = {
        {"up", "Up"},         {"down", "Down"},         {"left", "Left"},       {"rght", "Right"},
        {"home", "Home"},     {"end", "End"},           {"pgup", "Page Up"},    {"pgdn", "Page Down"},
        {"ins", "Insert"},    {"del", "Delete"},        {"bksp", "Backspace"},  {"ret", "Return"},
        {"kent", "Enter"},    {"tag", "Tab"},           {"spc", "Space"},       {"esc", "Escape"},
        {"brk", "Break"},     {"paus", "Pause"},        {"clr", "Clear"},       {"prt", "Print"},
        {"sreq", "SysReq"},   {"pow", "Power"},         {"help", "Help"},       {"menu", "Menu"},
        {"undo", "Undo"},     {"euro", "Euro"},         {"comp", "Compose"},    {"mode", "Mode"},
        {"cplk", "Capslock"}, {"nmlk", "Numlock"},      {"sclk", "Scrollock"},  {"lsft", "L Shift"},
        {"rsft", "R Shift"},  {"lctl", "L Control"},    {"rctl", "R Control"},  {"lalt", "L Alt"},
        {"ralt", "R Alt"},    {"lmta", "L Meta"},       {"rmta", "R Meta"},     {"lsup", "L Super"},
        {"rsup", "R Super"},
    };
    for (auto const& [id, name] : named) {
        names[KeyCode(id)] = name;
    }
}

NameTable BuildKeyNames()
{
    NameTable names{{0, "None"}};
    AddSingleCharacters(names);
    AddFunctionAndKeypadKeys(names);
    AddNamedKeys(names);
    return names;
}

// The Latin-1 characters that draw as a glyph: not the no-break space, not
// the soft hyphen.
bool IsDrawnLatin1(char32_t c) { return c >= 0xA1 && c <= 0xFF && c != 0xAD; }

// à to þ but ÷ have their upper-case forms 0x20 lower; ß and ÿ have none in
// Latin-1.
char32_t Latin1UpperCase(char32_t c) { return c >= 0xE0 && c <= 0xFE && c != 0xF7 ? c - 0x20 : c; }

// For example, ö (0xF6) becomes Ö (0xD6), while я (0x44F) lies outside Latin-1 and is named by its
// code point.
std::string CharacterKeyName(char32_t c)
{
    return IsDrawnLatin1(c) ? ZUtil::Utf8(Latin1UpperCase(c)) : ZUtil::CodePointName(c);
}

} // namespace

void KeyboardInput::KeyDown(std::uint32_t key)
{
    NotifyObservers([key](KeyboardObserver& observer) { observer.OnKeyDown(key); });
}

void KeyboardInput::KeyUp(std::uint32_t key)
{
    NotifyObservers([key](KeyboardObserver& observer) { observer.OnKeyUp(key); });
}

std::string KeyboardInput::GetKeyName(std::uint32_t key)
{
    if (char32_t const character = KeyCharacter(key); character != 0) {
        return CharacterKeyName(character);
    }
    // Built once, on the first lookup of a key that is not a character key, and only read
    // afterwards.
    static NameTable const names = BuildKeyNames();
    auto const found = names.find(key);
    return found != names.end() ? found->second : "Unknown";
}

std::uint32_t KeyboardInput::CharacterKey(char32_t codePoint)
{
    // Starts at 0xA0 to leave out ASCII and the control characters 0x80 to 0x9F; the surrogates
    // 0xD800 to 0xDFFF are not characters. ö gives 0x800000F6.
    bool const isCharacter = codePoint >= 0xA0 && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    return isCharacter ? CharacterKeyBit | static_cast<std::uint32_t>(codePoint) : 0;
}

char32_t KeyboardInput::KeyCharacter(std::uint32_t key)
{
    if ((key & CharacterKeyBit) == 0) {
        return 0;
    }
    auto const codePoint = static_cast<char32_t>(key & ~CharacterKeyBit);
    // Encoding the result again rejects marked values that CharacterKey never makes: 0x80000041
    // strips to 0x41, which encodes to 0, so the answer is 0.
    return CharacterKey(codePoint) == key ? codePoint : 0;
}

} // namespace ZEngine
