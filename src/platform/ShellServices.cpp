#include "platform/ShellServices.h"

#include "engine/util/Log.h"
#include "platform/MovieService.h"

namespace App {

void SendPendingAchievements()
{
}

void SendICloudData(std::vector<std::pair<std::string, std::string>> const&)
{
}

void ShowError(std::string const& message) { ZUtil::Log("Error: " + message); }

void PlayMovie(std::string const& path)
{
    // Without a running shell (the game's own tests) there is no screen to
    // play on and no frame loop to report to: the request goes nowhere.
    MovieService::Post(path);
}

void PromptYesNo(std::string const& title, std::string const& message)
{
    ZUtil::Log("Prompt requested: " + title + ": " + message);
}

void SetIdleTimerEnabled(bool)
{
}

} // namespace App
