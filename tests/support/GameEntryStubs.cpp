// A recording game for tests that run the engine without the game's own
// set-up; every test program starts with it installed in the engine.
#include "support/GameEntryStubs.h"

#include "audio/OpenALObjects.h"
#include "engine/core/IGame.h"
#include "shell/ShellServiceSet.h"

namespace TestSupport {

namespace {

GameEntryRecorder& Recorder()
{
    static GameEntryRecorder recorder;
    return recorder;
}

class RecordingGame final : public ZEngine::IGame {
public:
    void Initialise() override
    {
        Recorder().calls.push_back("Initialise");
        if (Recorder().onInitialise) {
            Recorder().onInitialise();
        }
    }
    void Shutdown() override
    {
        Recorder().calls.push_back("Shutdown");
        if (Recorder().onShutdown) {
            Recorder().onShutdown();
        }
    }
    void HandleOpenUrl(std::string const& url) override { Recorder().calls.push_back("HandleOpenUrl:" + url); }
    void OnMovieComplete() override { Recorder().calls.push_back("OnMovieComplete"); }
    void OnPromptNo() override { Recorder().calls.push_back("OnPromptNo"); }
    void OnPromptYes() override { Recorder().calls.push_back("OnPromptYes"); }
    void OnICloudDataReceived(std::vector<std::pair<std::string, std::string>> const& pairs) override
    {
        Recorder().calls.push_back("OnICloudDataReceived:" + std::to_string(pairs.size()));
        Recorder().cloudPairs = pairs;
    }
};

std::shared_ptr<ZEngine::IGame> const& Recording()
{
    static std::shared_ptr<ZEngine::IGame> const game = std::make_shared<RecordingGame>();
    return game;
}

} // namespace

GameEntryRecorder& GameEntries()
{
    if (ZEngine::GetInstalledGame() != Recording()) {
        ZEngine::InstallGame(Recording());
    }
    return Recorder();
}

void ResetGameEntries()
{
    Recorder() = GameEntryRecorder{};
    ZEngine::InstallGame(Recording());
}

} // namespace TestSupport

namespace {

// Every test program starts with the recording game in place, and with the
// shell's bridge and the built sound probe, as the program does.
bool const g_Installed = (TestSupport::ResetGameEntries(), App::InstallShellBridge(App::MakeShellBridge()),
                          ZAudio::SetDeviceProbeProgram(RUX_SOUND_PROBE), true);

} // namespace
