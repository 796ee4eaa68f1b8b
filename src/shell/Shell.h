#pragma once

#include "shell/app/AppDelegate.h"
#include "shell/app/CommandLine.h"
#include "shell/window/DisplayLossEnding.h" // DisplayLostExitStatus

#include <memory>
#include <string>
#include <vector>

namespace App {

class GameWindow;
class InputScript;

// The game's name, as its window's title shows it.
inline constexpr char const* GameTitle = "Rux";

// Runs the game as the options say: in an SDL window, or headless (asked for,
// or no display to open a window on). Returns the exit status: 0 after a quit
// or the last frame, 1 when the game stopped on an error, DisplayLostExitStatus
// when the window's display went away. A window run plays in the window
// given, opened on SDL's video as started (WindowVideo), with the X error
// handlers installed before it.
int RunShell(ShellOptions const& options, InputScript const* script, std::unique_ptr<GameWindow> window,
             AppDelegate::EngineFactory const& createEngine = CreateEngineForShell);

// The rux program: reads the command line, checks the folders and the script,
// and runs. Usage errors (unknown options, unreadable files, a missing game
// folder, no documents folder) and a display that cannot be reached or drawn
// on for a window run print a message and return 2; a missing game folder is
// shown in a box too where a window run could show one.
int RunRux(std::vector<std::string> const& arguments, ShellDefaults const& defaults,
           AppDelegate::EngineFactory const& createEngine = CreateEngineForShell);

// True when there is a display to open a window on.
bool HasDisplay();

} // namespace App
