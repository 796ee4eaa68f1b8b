#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the engine asks of the game it runs. The game implements it and the
// shell installs it before the engine starts, so the engine never names the
// game's code; with none installed the engine runs no game (tests of the
// engine install their own).
namespace ZEngine {

class IGame {
public:
    virtual ~IGame() = default;
    // Creates the project and starts the game; called once by Engine::Init.
    virtual void Initialise() = 0;
    // Deletes the project; called by Engine::Shutdown.
    virtual void Shutdown() = 0;
    // Receives the launch URL.
    virtual void HandleOpenUrl(std::string const& url) = 0;
    // Answer the shell's movie and yes/no prompt events.
    virtual void OnMovieComplete() = 0;
    virtual void OnPromptNo() = 0;
    virtual void OnPromptYes() = 0;
    // Merges (key, value) pairs received from the cloud key-value store.
    virtual void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs) = 0;
};

// Replaces the game the engine calls; null leaves it without one.
void InstallGame(std::shared_ptr<IGame> game);
std::shared_ptr<IGame> GetInstalledGame();

} // namespace ZEngine
