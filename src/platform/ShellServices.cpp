#include "platform/ShellServices.h"

#include "engine/util/Log.h"

namespace App {

void SendPendingAchievements()
{
}

void SendICloudData(std::vector<std::pair<std::string, std::string>> const&)
{
}

void ShowError(std::string const& message) { ZUtil::Log("Error: " + message); }

void PlayMovie(std::string const& path) { ZUtil::Log("Movie requested: " + path); }

void PromptYesNo(std::string const& title, std::string const& message)
{
    ZUtil::Log("Prompt requested: " + title + ": " + message);
}

void SetIdleTimerEnabled(bool)
{
}

} // namespace App
