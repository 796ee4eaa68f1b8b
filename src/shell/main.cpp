#include "audio/OpenALObjects.h"
#include "engine/core/IGame.h"
#include "game/level/GameSetup.h"
#include "shell/app/CommandLine.h"
#include "shell/app/MallocArenas.h"
#include "shell/files/ProgramFolder.h"
#include "shell/signals/ProcessOne.h"
#include "shell/signals/QuitSignal.h"
#include "shell/Shell.h"
#include "shell/ShellServiceSet.h"
#include "util/StandardDescriptors.h"

#include <cstdlib>
#include <string>
#include <vector>

// Before the program's static objects are made (the first of them opens
// files), so that none of its files takes a standard descriptor's number.
__attribute__((constructor(101))) static void OpenStandardDescriptorsFirst()
{
    ZUtil::OpenClosedStandardDescriptors();
}

int main(int argc, char** argv)
{
    // First of all, before any thread: as process 1 the game runs under a
    // reaper of orphans, in a process of its own.
    App::LeaveProcessOneToAReaper();
    // Before any thread is made, so that none takes an arena of its own.
    App::LimitMallocArenas();
    // Then: a signal from here on quits the game cleanly, and libraries
    // started later keep this handler rather than install their own.
    App::InstallQuitSignalHandler();
    // The game's children are its own to wait for.
    App::InstallChildSignalDefault();
    // The layers below reach the game and the shell only through these.
    ZEngine::InstallGame(App::MakeGame());
    App::InstallShellBridge(App::MakeShellBridge());
    ZAudio::SetDeviceProbeProgram(App::HelperProgram("rux-sound-probe"));
    // The game found from where the program lies: installed, or as built.
    std::vector<std::string> const gameFolders = App::DefaultGameFolders();
    App::ShellDefaults const defaults{App::FirstGameFolder(gameFolders),
                                      App::DefaultDocumentsPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                                      gameFolders};
    return App::RunRux(std::vector<std::string>(argv + 1, argv + argc), defaults);
}
