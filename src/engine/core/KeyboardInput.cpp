#include "engine/core/KeyboardInput.h"

#include "util/FourCC.h"

#include <map>

namespace ZEngine {
namespace {

using NameTable = std::map<std::uint32_t, std::string>;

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
    for (char c : std::string_view("0123456789*+-./=")) {
        std::string const id{'k', c};
        names[KeyCode(id)] = std::string("Keypad ") + c;
    }
}

void AddNamedKeys(NameTable& names)
{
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
    static NameTable const names = BuildKeyNames();
    auto const found = names.find(key);
    return found != names.end() ? found->second : "Unknown";
}

} // namespace ZEngine
