#pragma once

#include <string>
#include <utility>
#include <vector>

// What the game asks of the application shell for GameKit and the cloud
// key-value store. This desktop build has neither service, so both calls
// return at once; the shell replaces them when it gains its own passes.
namespace App {

// Posts the achievement sending pass (which reads the pending lists through
// the game's entry points). No result, no failure.
void SendPendingAchievements();

// Queues (key, value) pairs for the cloud key-value store. No result, no
// failure.
void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs);

} // namespace App

namespace App {

// Shows the message to the user; returns at once. This build has no alert
// window, so the message goes to the log.
void ShowError(std::string const& message);

// Asks for the movie at path to play full screen; returns at once. The shell
// answers through OnMovieComplete once it has played, was skipped or could
// not be played. Without a running shell nothing happens.
void PlayMovie(std::string const& path);

// Asks for a yes/no alert; the shell answers through OnPromptYes or
// OnPromptNo. This build has no alert window, so the request is logged.
void PromptYesNo(std::string const& title, std::string const& message);

// Keeps the screen awake (false) or lets it sleep again (true) while a scene
// plays without input. This build has no idle timer yet, so it does nothing.
void SetIdleTimerEnabled(bool enabled);

} // namespace App
