#pragma once

#include "engine/core/GameEntryPoints.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

class Project;

// The one game mutex: set-up, every entry function but HandleOpenUrl and the
// running level's frame hold it, so calls from the shell's threads and the
// game thread never meet inside the project.
std::recursive_mutex& GetGameMutex();

// The project Initialise made; null before it and after Shutdown.
Project* GetProject();

// Whether the last commit of each of the project's stores succeeded when
// Shutdown ended it: the closing line says progress was kept only then. True
// before any project ran.
bool WasProgressKept();

// The entry functions the shell's GameKit code calls. Each does nothing
// while no project exists.
void OnAchievementReported(std::string const& name);
void OnScoreReported(std::string const& name, int value);
void GetPendingAchievements(std::vector<std::string>& achievements, std::vector<std::pair<std::string, int>>& scores,
                            bool includeReported);

// Stand-ins for the engine's entry functions. While a set is installed each
// entry function the engine calls runs its hook (when set) instead of the
// game, so engine tests can run without a project and observe the calls.
struct GameEntryHooks {
    std::function<void()> initialise;
    std::function<void()> shutdown;
    std::function<void(std::string const&)> handleOpenUrl;
    std::function<void()> movieComplete;
    std::function<void()> promptNo;
    std::function<void()> promptYes;
    std::function<void(std::vector<std::pair<std::string, std::string>> const&)> iCloudDataReceived;
};

// Null puts the game back in place.
void SetGameEntryHooks(std::shared_ptr<GameEntryHooks> hooks);
std::shared_ptr<GameEntryHooks> GetGameEntryHooks();

} // namespace App
