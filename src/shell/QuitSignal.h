#pragma once

#include <chrono>

namespace App {

// SIGINT and SIGTERM quit the game as closing the window does. The program
// installs the handler first thing in main, before any library can install
// one of its own (SDL installs its own only where it finds none), so that a
// signal at any moment of the run, the start-up included, ends it cleanly
// with status 0. The flag is never cleared: a signalled program quits.
// A game that has not ended QuitGrace after the signal is stuck in a call
// that does not return (a library waiting on a file, say): the program then
// says so and ends with status 1, keeping what its last save committed.
void InstallQuitSignalHandler();

// Whether a quit signal arrived since the handler was installed.
bool IsQuitSignalled();

// A clean quit takes well under a second; this leaves room for a loaded machine.
constexpr std::chrono::seconds QuitGrace{30};

} // namespace App
