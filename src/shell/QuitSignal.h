#pragma once

namespace App {

// SIGINT and SIGTERM quit the game as closing the window does. The program
// installs the handler first thing in main, before any library can install
// one of its own (SDL installs its own only where it finds none), so that a
// signal at any moment of the run, the start-up included, ends it cleanly
// with status 0. The flag is never cleared: a signalled program quits.
void InstallQuitSignalHandler();

// Whether a quit signal arrived since the handler was installed.
bool IsQuitSignalled();

} // namespace App
