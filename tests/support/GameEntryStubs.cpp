// Recording stand-ins for the game's entry functions, installed through the
// game's entry hooks so that engine tests run without a project.
#include "support/GameEntryStubs.h"

#include "game/level/GameSetup.h"

namespace TestSupport {

namespace {

GameEntryRecorder& Recorder()
{
    static GameEntryRecorder recorder;
    return recorder;
}

std::shared_ptr<App::GameEntryHooks> const& RecordingHooks()
{
    static std::shared_ptr<App::GameEntryHooks> const hooks = [] {
        auto h = std::make_shared<App::GameEntryHooks>();
        h->initialise = [] {
            Recorder().calls.push_back("Initialise");
            if (Recorder().onInitialise) {
                Recorder().onInitialise();
            }
        };
        h->shutdown = [] {
            Recorder().calls.push_back("Shutdown");
            if (Recorder().onShutdown) {
                Recorder().onShutdown();
            }
        };
        h->handleOpenUrl = [](std::string const& url) { Recorder().calls.push_back("HandleOpenUrl:" + url); };
        h->movieComplete = [] { Recorder().calls.push_back("OnMovieComplete"); };
        h->promptNo = [] { Recorder().calls.push_back("OnPromptNo"); };
        h->promptYes = [] { Recorder().calls.push_back("OnPromptYes"); };
        h->iCloudDataReceived = [](std::vector<std::pair<std::string, std::string>> const& pairs) {
            Recorder().calls.push_back("OnICloudDataReceived:" + std::to_string(pairs.size()));
            Recorder().cloudPairs = pairs;
        };
        return h;
    }();
    return hooks;
}

} // namespace

GameEntryRecorder& GameEntries()
{
    if (App::GetGameEntryHooks() != RecordingHooks()) {
        App::SetGameEntryHooks(RecordingHooks());
    }
    return Recorder();
}

void ResetGameEntries()
{
    Recorder() = GameEntryRecorder{};
    App::SetGameEntryHooks(RecordingHooks());
}

} // namespace TestSupport

namespace {

// Every test program starts with the stand-ins in place.
bool const g_Installed = (TestSupport::ResetGameEntries(), true);

} // namespace
