/*
 * Checks the way from SDL events to the game's input in two stages. Tables first cover
 * EngineKeyFromSDL, which turns a key's symbol, or failing that its place on the keyboard, into
 * the engine's key code. Then an SDLInputTranslator feeds made-up events to a launched shell,
 * which holds them until StepFrame delivers them to the log. The translator remembers between
 * events whether the left button is down and where the pointer last was, so the order of the
 * Translate calls matters.
 */
#include "shell/ShellFakes.h"

#include "engine/core/KeyboardInput.h"
#include "shell/window/SDLInput.h"
#include "util/FourCC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// The log writes a key as the decimal value of its four-character code, so the expected line is
// built from the same code.
std::string KeyCall(char const* name) { return "KeyDown " + std::to_string(ZUtil::FourCC(name).GetValue()); }

SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    return event;
}

// A motion event ignores the button argument and its state stays zero: nothing in it says that a
// button is held, so the translator has to know that from the earlier press.
SDL_Event Mouse(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

// Returns the window member rather than a whole SDL_Event. Assigning it to the union's window also
// sets the type, since every member of the union begins with it.
SDL_WindowEvent Window(SDL_WindowEventID id)
{
    SDL_WindowEvent event{};
    event.type = SDL_WINDOWEVENT;
    event.event = static_cast<Uint8>(id);
    return event;
}

TEST(SDLKeysTest, KeysTakeTheEngineNames)
{
    struct Case {
        SDL_Keycode key;
        char const* name;
    };
    for (Case const c : {Case{SDLK_a, "a"}, Case{SDLK_1, "1"}, Case{SDLK_SPACE, "spc"}, Case{SDLK_RIGHT, "rght"},
                         Case{SDLK_RETURN, "ret"}, Case{SDLK_KP_ENTER, "kent"}, Case{SDLK_ESCAPE, "esc"},
                         Case{SDLK_BACKSPACE, "bksp"}, Case{SDLK_F12, "f12"}, Case{SDLK_KP_7, "k7"},
                         Case{SDLK_LSHIFT, "lsft"}, Case{SDLK_SLASH, "/"}, Case{SDLK_APPLICATION, "menu"},
                         Case{SDLK_MENU, "menu"}}) {
        EXPECT_EQ(App::EngineKeyFromSDL(c.key), ZUtil::FourCC(c.name).GetValue()) << c.name;
    }
    // Zero is the answer for a key the engine has no name for.
    EXPECT_EQ(App::EngineKeyFromSDL(SDLK_AUDIOPLAY), 0u);
}

// Another layout's letters and signs come from SDL as their characters:
// each takes that character's identifier, named as its key cap shows it.
TEST(SDLKeysTest, KeysOfCharactersBeyondAsciiTakeTheirCharactersIdentifiers)
{
    struct Case {
        SDL_Keycode key;
        char const* name;
    };
    Case const cases[] = {{0xF6, "\u00D6"}, {0xE4, "\u00C4"}, {0xFC, "\u00DC"}, {0xDF, "\u00DF"},
                          {0xF9, "\u00D9"}, {0xB2, "\u00B2"}, {0xE9, "\u00C9"}, {0x44F, "U+044F"}};
    for (Case const& c : cases) {
        std::uint32_t const key = App::EngineKeyFromSDL(c.key);
        EXPECT_EQ(key, ZEngine::KeyboardInput::CharacterKey(static_cast<char32_t>(c.key))) << c.name;
        EXPECT_EQ(ZEngine::KeyboardInput::GetKeyName(key), c.name);
    }
    EXPECT_EQ(App::EngineKeyFromSDL(0x85), 0u) << "a control character is no key's symbol";
}

// A key that SDL gives no symbol (a German keyboard's dead ^ and ´) is the
// key a US keyboard has at its place; a key's own symbol comes first.
TEST(SDLKeysTest, KeysWithoutASymbolAreTakenByTheirPlace)
{
    struct Case {
        SDL_Keycode key;
        SDL_Scancode place;
        std::uint32_t code;
    };
    // This is not SDLK_UNKNOWN: the macro sets the scancode flag even on scancode zero, giving
    // 0x40000000. A key without a symbol can come in either form, and the table has both.
    SDL_Keycode const none = SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN);
    // With the symbol a at the place of Q the answer is 'a', so the place counts only when the
    // symbol is missing. The audio key has both and still gives 0, as neither is a key of the
    // engine.
    Case const cases[] = {
        {none, SDL_SCANCODE_GRAVE, '`'},
        {none, SDL_SCANCODE_EQUALS, '='},
        {SDLK_UNKNOWN, SDL_SCANCODE_LEFTBRACKET, '['},
        {none, SDL_SCANCODE_Q, 'q'},
        {0xF6, SDL_SCANCODE_SEMICOLON, ZEngine::KeyboardInput::CharacterKey(0xF6)},
        {SDLK_a, SDL_SCANCODE_Q, 'a'},
        {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0},
        {none, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(App::EngineKeyFromSDL(c.key, c.place), c.code) << SDL_GetScancodeName(c.place);
    }
}

using SDLInputTest = ShellTest::ShellFixture;

TEST_F(SDLInputTest, KeysAndTheLeftMouseButtonReachTheShellAsTheGameReadsThem)
{
    Launch();
    // Window points are multiplied by this scale, so the press at 100,20 is expected at 200,40.
    App::SDLInputTranslator input(2.0f);
    input.Translate(Key(SDL_KEYDOWN, SDLK_SPACE), *m_Shell);
    input.Translate(Key(SDL_KEYDOWN, SDLK_SPACE, 1), *m_Shell); // auto-repeat
    input.Translate(Mouse(SDL_MOUSEMOTION, 0, 1, 1), *m_Shell); // no button held
    input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5), *m_Shell);
    input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 20), *m_Shell);
    input.Translate(Mouse(SDL_MOUSEMOTION, 0, 101, 21), *m_Shell);
    input.Translate(Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 102, 22), *m_Shell);
    input.Translate(Key(SDL_KEYUP, SDLK_SPACE), *m_Shell);
    // Empties the log after all events are translated; what the next check finds was therefore
    // delivered by the frame, not by Translate.
    m_Log.Take();
    StepFrame();
    std::string const up = "KeyUp " + std::to_string(ZUtil::FourCC("spc").GetValue());
    // Touches come before keys within the frame, although the space bar went down first. The
    // repeat, the motion before the press and the right button leave no line.
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated", "Pressed 1 200,40", "Moved 1 202,42", "Released 1 204,44",
                                          KeyCall("spc"), up));
}

TEST_F(SDLInputTest, LosingFocusWithTheButtonHeldCancelsTheTouchWhereItLastWas)
{
    Launch();
    App::SDLInputTranslator input(2.0f);
    // A lost focus carries no pointer position, so the cancel must use the last one seen: the
    // motion to 110,30, scaled to 220,60.
    SDL_Event focusLost{};
    focusLost.window = Window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(input.Translate(focusLost, *m_Shell)) << "no button held: nothing to cancel";
    input.Translate(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 20), *m_Shell);
    input.Translate(Mouse(SDL_MOUSEMOTION, 0, 110, 30), *m_Shell);
    // True tells that a held touch was cancelled; the same event returned false before the press.
    EXPECT_TRUE(input.Translate(focusLost, *m_Shell));
    // The release comes back with focus; the touch is over already.
    input.Translate(Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300, 300), *m_Shell);
    m_Log.Take();
    StepFrame();
    // No release at 600,600 follows: the cancel ended the touch, so the late button-up has nothing
    // left to end.
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated", "Pressed 1 200,40", "Moved 1 220,60", "Cancelled 1 220,60"));
}

} // namespace
