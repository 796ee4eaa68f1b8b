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

// The first of the program's code, run from its .preinit_array before any
// library's constructor (a preloaded one's too) and the program's static
// objects; only the loader's own work and an LD_AUDIT library's code come
// before it. A standard descriptor that is closed is opened on /dev/null
// before any library or object of the program's can open a file at its
// number. As process 1 every signal is held from here on, and the process
// forks: the parent stays process 1 as a reaper of orphans and never
// returns, and the game starts in the child as any start does, its
// libraries started there alone.
static void StartBeforeTheLibraries(int, char**, char**)
{
    App::HoldSignalsAsProcessOne();
    ZUtil::OpenClosedStandardDescriptors();
    App::LeaveProcessOneToAReaper();
}

__attribute__((section(".preinit_array"), used)) static void (*s_StartBeforeTheLibraries)(int, char**, char**) =
    StartBeforeTheLibraries;

namespace {

// Where this program finds its helpers, its game and (installed) the
// player's pages, relative to its own folder: the build compiles main twice,
// once with the build's layout (build/src/rux) and once with the installed
// tree's (the program that is installed), so that neither trusts the other's
// places.
#if RUX_INSTALLED_PROGRAM
App::ProgramLayout const Layout{RUX_HELPERS_FROM_PROGRAM, RUX_GAME_FROM_PROGRAM, RUX_PAGES_FROM_PROGRAM};
#else
App::ProgramLayout const Layout{RUX_HELPERS_FROM_PROGRAM, RUX_GAME_FROM_PROGRAM};
#endif

// What brings the game's data back when it is missing.
#if RUX_INSTALLED_PROGRAM
char const* const GameRestore = "reinstalling the game brings it back";
#else
char const* const GameRestore = "building the sample game brings it back (bash tools/run.sh builds it and starts the game)";
#endif

// Where --help sends the player for the script format: the installed page
// (or, where the program's folder cannot be found, the manual page that
// names it); for the build's program, the checkout's page.
std::string ScriptFormatPage()
{
#if RUX_INSTALLED_PROGRAM
    std::string const page = App::PlayerPage("scripts.md.gz");
    return page.empty() ? "the pages man rux names" : page;
#else
    return "docs/scripts.md";
#endif
}

} // namespace

int main(int argc, char** argv)
{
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
    // The game and its helpers found from where the program lies, in its
    // own layout.
    App::InstallProgramLayout(Layout);
    ZAudio::SetDeviceProbeProgram(App::HelperProgram("rux-sound-probe"));
    App::ShellDefaults const defaults{App::DefaultGameFolder(),
                                      App::DefaultDocumentsPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                                      GameRestore, App::WhyNoDefaultGameFolder(), ScriptFormatPage()};
    return App::RunRux(std::vector<std::string>(argv + 1, argv + argc), defaults);
}
