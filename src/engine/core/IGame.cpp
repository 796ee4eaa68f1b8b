/*
 * Holds the one game installed for the process and shares its ownership with callers.
 */
#include "engine/core/IGame.h"

#include "util/SharedSlot.h"

namespace ZEngine {

namespace {

ZUtil::SharedSlot<IGame> g_Game;

} // namespace

void InstallGame(std::shared_ptr<IGame> game) { g_Game.Set(std::move(game)); }

std::shared_ptr<IGame> GetInstalledGame() { return g_Game.Get(); }

} // namespace ZEngine
