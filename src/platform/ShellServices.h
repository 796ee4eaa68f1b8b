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
