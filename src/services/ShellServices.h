#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the game asks of the application shell for GameKit and the cloud
// key-value store. Each call posts to the shell's main thread and returns at
// once; without a running shell it only logs or does nothing. The calls reach
// the shell through the IShellBridge it installs at start, so nothing here
// names the shell's code.
namespace App {

// Posts the achievement sending pass (which reads the pending lists through
// the game's entry points). No result, no failure.
void SendPendingAchievements();

// Queues (key, value) pairs for the cloud key-value store and posts their
// writing to the main thread. No result, no failure.
void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs);

} // namespace App

namespace App {

// Shows the message to the user in an error alert; returns at once.
// Dismissing it reaches the game as a "No" answer.
void ShowError(std::string const& message);

// For an error the game cannot go on after (no project, no start level):
// shows the message as ShowError does and, once it is dismissed, ends the
// program with exit status 1, the game shut down first. Returns at once.
void ShowFatalError(std::string const& message);

// Asks for the movie at path to play full screen; returns at once. The shell
// answers through OnMovieComplete once it has played, was skipped or could
// not be played. Without a running shell nothing happens.
void PlayMovie(std::string const& path);

// Asks for a yes/no alert; returns at once. The answer reaches the game
// through OnPromptYes or OnPromptNo in a later frame.
void PromptYesNo(std::string const& title, std::string const& message);

// Keeps the screen awake (false) or lets it sleep again (true) while a scene
// plays without input.
void SetIdleTimerEnabled(bool enabled);

} // namespace App

namespace App {

// Posts the call to the running shell's main thread without waiting; false
// (and nothing posted) when no shell runs. The call is dropped if the shell's
// services are gone before it runs.
bool PostToShellMainThread(std::function<void()> call);

} // namespace App

namespace App {

// What a shell does for the calls above. The shell implements it and installs
// one at start. A call answering false found no running shell to serve it,
// and the free function does what it does without one.
class IShellBridge {
public:
    virtual ~IShellBridge() = default;
    virtual bool PostToMainThread(std::function<void()> call) = 0;
    virtual void SendPendingAchievements() = 0;
    virtual void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs) = 0;
    virtual bool ShowError(std::string const& message) = 0;
    virtual bool ShowFatalError(std::string const& message) = 0;
    virtual void PlayMovie(std::string const& path) = 0;
    virtual bool PromptYesNo(std::string const& title, std::string const& message) = 0;
    virtual void SetIdleTimerEnabled(bool enabled) = 0;
};

// Replaces the bridge the calls above use; null leaves them without a shell.
void InstallShellBridge(std::shared_ptr<IShellBridge> bridge);
std::shared_ptr<IShellBridge> GetShellBridge();

} // namespace App
