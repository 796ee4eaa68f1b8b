#include "platform/ShellServices.h"

namespace App {

void SendPendingAchievements()
{
}

void SendICloudData(std::vector<std::pair<std::string, std::string>> const&)
{
}

} // namespace App
