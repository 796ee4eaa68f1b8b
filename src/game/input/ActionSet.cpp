/*
 * Wires default keys to the player actions and pairs five of them with fixed menu keys; each menu
 * action holds a reference to its player action plus a second action built from the same name and
 * its own keys.
 */
#include "game/input/ActionSet.h"

#include "util/FourCC.h"

namespace App {

namespace {
constexpr std::uint32_t Key(char const* characters) { return ZUtil::FourCC(characters).GetValue(); }

// The fixed keys are never stored: without the dictionary nothing is read
// back over them nor written for them.
InputServices Unstored(InputServices services)
{
    services.data = nullptr;
    return services;
}
} // namespace

MenuAction::MenuAction(InputAction& action, InputServices const& services, std::vector<std::uint32_t> const& fixedKeys)
    : m_Action(action), m_Fixed(Unstored(services), action.GetName(), fixedKeys)
{
}

// The menu actions refer to the player actions and read their names during construction, so the
// player actions must stay declared before them.
ActionSet::ActionSet(InputServices const& services)
    : m_Left(services, "left", {Key("left")}),
      m_Right(services, "right", {Key("rght")}),
      m_Up(services, "up", {Key("up")}),
      m_Down(services, "down", {Key("down")}),
      m_Accept(services, "accept", {Key("x")}),
      m_Cancel(services, "cancel", {Key("esc")}),
      m_Checkpoint(services, "checkpoint", {Key("q")}),
      m_Menu(services, "menu", {Key("menu"), Key("s"), Key("t")}),
      m_FocusLeft(m_Left, services, {Key("left")}),
      m_FocusRight(m_Right, services, {Key("rght")}),
      m_FocusUp(m_Up, services, {Key("up")}),
      m_FocusDown(m_Down, services, {Key("down")}),
      m_AcceptOrEnter(m_Accept, services, {Key("ret"), Key("kent")})
{
}

} // namespace App
