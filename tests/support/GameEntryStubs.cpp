// Built into its own static library that links after the game library, so
// these definitions are taken only while the game defines none of its own.
#include "support/GameEntryStubs.h"

#include "engine/core/GameEntryPoints.h"

namespace TestSupport {

GameEntryRecorder& GameEntries()
{
    static GameEntryRecorder recorder;
    return recorder;
}

void ResetGameEntries() { GameEntries() = GameEntryRecorder{}; }

} // namespace TestSupport

namespace App {

using TestSupport::GameEntries;

void Initialise()
{
    GameEntries().calls.push_back("Initialise");
    if (GameEntries().onInitialise) {
        GameEntries().onInitialise();
    }
}

void Shutdown()
{
    GameEntries().calls.push_back("Shutdown");
    if (GameEntries().onShutdown) {
        GameEntries().onShutdown();
    }
}

void HandleOpenUrl(std::string const& url) { GameEntries().calls.push_back("HandleOpenUrl:" + url); }

void OnMovieComplete() { GameEntries().calls.push_back("OnMovieComplete"); }

void OnPromptNo() { GameEntries().calls.push_back("OnPromptNo"); }

void OnPromptYes() { GameEntries().calls.push_back("OnPromptYes"); }

void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs)
{
    GameEntries().calls.push_back("OnICloudDataReceived:" + std::to_string(pairs.size()));
    GameEntries().cloudPairs = pairs;
}

} // namespace App
