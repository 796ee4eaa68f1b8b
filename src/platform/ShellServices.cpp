#include "platform/ShellServices.h"

#include "engine/util/Log.h"
#include "platform/CloudSync.h"

namespace App {

void SendPendingAchievements()
{
}

void SendICloudData(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    // Without a cloud (tests of game code, tools) the pairs are dropped unsent.
    if (CloudSync* const cloud = CloudSync::Get()) {
        cloud->Send(pairs);
    }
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
