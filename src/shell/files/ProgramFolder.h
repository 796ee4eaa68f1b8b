#pragma once

#include <string>
#include <vector>

namespace App {

// The folder of the running program, as the program was started, and the
// game's other files found from it. The folder is found as the program
// starts, from /proc/self/exe, or where no /proc shows it (a sandbox
// without one) from the path the system was asked to run, resolved against
// the folder it started in. No path of the build that made the program is
// kept in it: a copy, or an installed tree moved elsewhere, uses what lies
// around it.

// The path of one of the programs the game runs (rux-movie, rux-alert):
// beside the program, as the build lays them out, else in the helpers'
// folder of an installed tree; when neither holds it, the path beside the
// program, for the error to name. Empty when the program's folder cannot be
// found at all.
std::string HelperProgram(std::string const& name);

// The game folders the program looks in for its default, in turn: an
// installed tree's game data, then the build's sample game.
std::vector<std::string> DefaultGameFolders();

// The first of the folders that holds Media/; the first of them when none
// does, for the error to name.
std::string FirstGameFolder(std::vector<std::string> const& folders);

} // namespace App
