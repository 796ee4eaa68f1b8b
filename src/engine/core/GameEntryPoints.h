#pragma once

#include <string>
#include <utility>
#include <vector>

// The game's entry functions that the engine calls. The game defines them; the
// engine only declares them so that the two stay one link unit without the
// engine depending on the game's headers. Every entry function returns void.
namespace App {

// Creates the project and starts the game; called once by Engine::Init.
void Initialise();
// Deletes the project; called by Engine::Shutdown.
void Shutdown();
// Receives the launch URL (the game ignores it).
void HandleOpenUrl(std::string const& url);
// Answers the shell's movie and yes/no prompt events.
void OnMovieComplete();
void OnPromptNo();
void OnPromptYes();
// Merges (key, value) pairs received from the cloud key-value store.
void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs);

} // namespace App
