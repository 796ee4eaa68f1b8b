#pragma once

#include <string>

namespace App {

// The path of `name` in the folder of the running program, as the program
// was started: where a game ships the programs it runs (rux-movie,
// rux-alert). Found as the program starts, from /proc/self/exe, or where
// no /proc shows it (a sandbox without one) from the path the system was
// asked to run, resolved against the folder it started in. Never a path
// of the build that made it: a copy of the game runs what is beside it.
// Empty when the folder cannot be found at all.
std::string ProgramBeside(std::string const& name);

} // namespace App
