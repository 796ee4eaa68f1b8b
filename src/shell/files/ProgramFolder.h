#pragma once

#include <string>

namespace App {

// The folder of the running program, as the program was started, and the
// game's other files found from it. The folder is found as the program
// starts, from the program's own file as /proc shows it (/proc/self/exe,
// or started through the loader, `ld-linux-x86-64.so.2 PATH/rux`, the file
// the loader mapped), or where no /proc shows it (a sandbox without one)
// from the path the program was started by, resolved against the folder it
// started in. A program started from a file made in memory (a memfd) has
// no folder. No path of the build that made the program is kept in it: a
// copy, or an installed tree moved elsewhere, uses what lies around it.

// Where one program finds the game's other files, relative to its own
// folder. Each program has one layout and trusts nothing else: the
// installed program never runs what lies beside it, and the build's never
// looks in an installed tree.
struct ProgramLayout {
    std::string helpersFolder; // the programs the game runs (rux-movie, rux-alert)
    std::string gameFolder;    // the default game folder, holding Media/
    std::string pagesFolder{}; // the player's pages (docs/NAME.md.gz); none for the build's program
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

// The path of one of the player's pages in the layout's pages folder,
// whether or not it is there; empty when the layout names no such folder or
// the program's folder cannot be found.
std::string PlayerPage(std::string const& name);

// Where the layout names a game folder but the program's folder cannot be
// found: why, and what to give instead ("there is no default game folder:
// the program's folder cannot be found: it was started from a file made in
// memory (...), which lies in no folder; give the game's folder with
// --bundle DIR"). Empty otherwise.
std::string WhyNoDefaultGameFolder();

} // namespace App
