#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Stand-ins for the game's entry functions, for tests that run the engine
// without the game. Each call is appended to `calls` ("Initialise",
// "HandleOpenUrl:<url>", "OnICloudDataReceived:<n>", ...); a test may hook
// Initialise and Shutdown to act as the game would at those points.
struct GameEntryRecorder {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> cloudPairs;
    std::function<void()> onInitialise;
    std::function<void()> onShutdown;
};

// The recorder the stubs write to; Reset() empties it. Both put the stand-ins
// back in place of the game; every test program starts with them installed.
GameEntryRecorder& GameEntries();
void ResetGameEntries();

} // namespace TestSupport
