#include "game/input/ActionSet.h"

#include "util/FourCC.h"

namespace App {

namespace {
constexpr std::uint32_t Key(char const* characters) { return ZUtil::FourCC(characters).GetValue(); }
} // namespace

ActionSet::ActionSet(InputServices const& services)
    : m_Left(services, "left", {Key("left")}),
      m_Right(services, "right", {Key("rght")}),
      m_Up(services, "up", {Key("up")}),
      m_Down(services, "down", {Key("down")}),
      m_Accept(services, "accept", {Key("x")}),
      m_Cancel(services, "cancel", {Key("esc")}),
      m_Checkpoint(services, "checkpoint", {Key("q")}),
      m_Menu(services, "menu", {Key("menu"), Key("s"), Key("t")})
{
}

} // namespace App
