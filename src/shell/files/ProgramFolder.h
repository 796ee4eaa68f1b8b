#pragma once

#include <string>

namespace App {

// The folder of the running program, as the program was started, and the
// game's other files found from it. The folder is found as the program
// starts, from /proc/self/exe, or where no /proc shows it (a sandbox
// without one) from the path the system was asked to run, resolved against
// the folder it started in. No path of the build that made the program is
// kept in it: a copy, or an installed tree moved elsewhere, uses what lies
// around it.

// Where one program finds the game's other files, relative to its own
// folder. Each program has one layout and trusts nothing else: the
// installed program never runs what lies beside it, and the build's never
// looks in an installed tree.
struct ProgramLayout {
    std::string helpersFolder; // the programs the game runs (rux-movie, rux-alert)
    std::string gameFolder;    // the default game folder, holding Media/
};

// Hands the program's layout over, once, in main before any thread starts.
// Until then (a test program) helpers are found beside the program, and
// there is no default game folder.
void InstallProgramLayout(ProgramLayout layout);

// The path of one of the programs the game runs, in the layout's helpers'
// folder, whether or not it is there (the error names it). Empty when the
// program's folder cannot be found at all.
std::string HelperProgram(std::string const& name);

// The layout's game folder; empty when the program's folder cannot be found
// or the layout names none.
std::string DefaultGameFolder();

} // namespace App
