#pragma once

namespace App {

// As process 1 of its pid namespace (a container without an init), the
// program is the parent of every orphan there, which only it can reap, and
// the kernel drops every signal sent to it that it has no handler for.
//
// HoldSignalsAsProcessOne runs first of all the program's code, before any
// library's constructor (from the program's .preinit_array): as process 1
// it blocks every signal, keeping the mask the launcher gave, so that a
// quit signal that comes while the libraries start waits for the reaper
// rather than being dropped. Elsewhere it does nothing.
void HoldSignalsAsProcessOne();

// First thing in main, before any thread of the program's: as process 1,
// the program forks and stays process 1 as a reaper that does nothing but
// reap whatever ends, pass each signal it is sent on to the game, and end
// as the game ends (its exit status, or 128 + the signal that killed it).
// The game starts afresh in the child, as any start does: the program is
// executed again (the same arguments and environment, the mask the launcher
// gave), so that every library's constructor runs in the process that
// plays; its children are then its own to wait for, by a library too.
// Where the program cannot be executed again (no /proc), the child returns
// here instead and runs the game. Elsewhere this returns at once, as it
// does, after a line saying so, where no process can be made.
void LeaveProcessOneToAReaper(char* const* argv);

} // namespace App
