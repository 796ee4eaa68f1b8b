// Entry functions for a program built before the game defines its own. Built
// into a library of its own that links after the game library, so the linker
// takes these only while the game library has none: the engine then runs
// with no game and draws empty frames.
#include "engine/core/GameEntryPoints.h"
#include "engine/util/Log.h"

namespace App {

void Initialise() { ZUtil::Log("This build has no game: the engine runs with nothing to show."); }
void Shutdown() {}
void HandleOpenUrl(std::string const&) {}
void OnMovieComplete() {}
void OnPromptNo() {}
void OnPromptYes() {}
void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const&) {}

} // namespace App
