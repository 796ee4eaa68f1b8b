#pragma once

#include "engine/core/IGame.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace App {

class Project;

// The game's entry functions; the engine reaches them through MakeGame's game.
// Creates the project and starts the game.
void Initialise();
// Deletes the project.
void Shutdown();
// Receives the launch URL (the game ignores it).
void HandleOpenUrl(std::string const& url);
// Answers the shell's movie and yes/no prompt events.
void OnMovieComplete();
void OnPromptNo();
void OnPromptYes();
// Merges (key, value) pairs received from the cloud key-value store.
void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs);

// The game as the engine calls it: each call forwards to the entry function
// of the same name. The shell installs it before the engine starts.
std::shared_ptr<ZEngine::IGame> MakeGame();

// The one game mutex: set-up, every entry function but HandleOpenUrl and the
// running level's frame hold it, so calls from the shell's threads and the
// game thread never meet inside the project.
std::recursive_mutex& GetGameMutex();

// The project Initialise made; null before it and after Shutdown.
Project* GetProject();

// What became of the player's progress: kept only when the project's stores
// were open and everything written was committed when Shutdown ended them;
// otherwise why not, naming the file ("saving to FILE failed: REASON", "FILE
// could not be opened: REASON"). Not kept before any project ran.
struct ProgressOutcome {
    bool kept = false;
    std::string whyNot = "the game did not start";
};
ProgressOutcome GetProgressOutcome();

// The same outcome for a thread that may take no lock (one ending the process
// while another holds the game mutex, waiting in a library): null until a
// project was first started. Each outcome read stays valid for the process's
// life. Async-signal-safe.
ProgressOutcome const* ReadProgressRecord();

// The entry functions the shell's GameKit code calls. Each does nothing
// while no project exists.
void OnAchievementReported(std::string const& name);
void OnScoreReported(std::string const& name, int value);
void GetPendingAchievements(std::vector<std::string>& achievements, std::vector<std::pair<std::string, int>>& scores,
                            bool includeReported);

} // namespace App
