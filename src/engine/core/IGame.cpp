#include "engine/core/IGame.h"

#include <mutex>

namespace ZEngine {

namespace {

std::mutex g_GameSlotMutex;
std::shared_ptr<IGame> g_Game;

} // namespace

void InstallGame(std::shared_ptr<IGame> game)
{
    std::lock_guard lock(g_GameSlotMutex);
    g_Game = std::move(game);
}

std::shared_ptr<IGame> GetInstalledGame()
{
    std::lock_guard lock(g_GameSlotMutex);
    return g_Game;
}

} // namespace ZEngine
